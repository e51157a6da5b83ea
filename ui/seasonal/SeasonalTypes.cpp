/*
 * Makes the decorations known to QML under one module name and version. It has to run before QML
 * that uses these types is loaded. Helpers without an appearance of their own become singletons,
 * while visual items become types that QML can create as often as it likes.
 */
#include "ui/seasonal/SeasonalTypes.h"

#include "ui/seasonal/BaubleCluster.h"
#include "ui/seasonal/ChristmasTree.h"
#include "ui/seasonal/CandlelightFlicker.h"
#include "ui/seasonal/ConfettiTrickle.h"
#include "ui/seasonal/FairyLights.h"
#include "ui/seasonal/GhostFigure.h"
#include "ui/seasonal/GhostMotion.h"
#include "ui/seasonal/GhostPeek.h"
#include "ui/seasonal/GoldBurst.h"
#include "ui/seasonal/GoldSeekFill.h"
#include "ui/seasonal/ReindeerFigure.h"
#include "ui/seasonal/SeasonalPalette.h"
#include "ui/seasonal/SeasonalSeekRules.h"
#include "ui/seasonal/SeasonalSparkle.h"
#include "ui/seasonal/SeekReindeer.h"
#include "ui/seasonal/SnowField.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace larkspin {

void registerSeasonalTypes()
{
    // Set before the registrations, so later calls return at once and nothing is registered twice
    // in the process.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    constexpr const char* uri = "Larkspin";
    // The factory runs once per engine, when QML first uses the singleton, and the engine then
    // owns the object. That is why it is created with new and never deleted here.
    qmlRegisterSingletonType<SeasonalPaletteObject>(uri, 1, 0, "SeasonalPalette",
                                                    [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                        return new SeasonalPaletteObject;
                                                    });
    // The QML name differs from the class name; QML code depends on the string, so changing it
    // breaks that code.
    qmlRegisterSingletonType<SeasonalSeekRules>(uri, 1, 0, "SeasonalSeek", [](QQmlEngine*, QJSEngine*) -> QObject* {
        return new SeasonalSeekRules;
    });
    qmlRegisterSingletonType<GhostMotion>(uri, 1, 0, "GhostMotion", [](QQmlEngine*, QJSEngine*) -> QObject* {
        return new GhostMotion;
    });
    // From here on QML creates the objects itself, so each class needs a constructor that can be
    // called without arguments.
    qmlRegisterType<SeasonalSparkle>(uri, 1, 0, "SeasonalSparkle");
    qmlRegisterType<GoldBurst>(uri, 1, 0, "GoldBurst");
    qmlRegisterType<ConfettiTrickle>(uri, 1, 0, "ConfettiTrickle");
    qmlRegisterType<GoldSeekFill>(uri, 1, 0, "GoldSeekFill");
    qmlRegisterType<ReindeerFigure>(uri, 1, 0, "ReindeerFigure");
    qmlRegisterType<SeekReindeer>(uri, 1, 0, "SeekReindeer");
    qmlRegisterType<SnowField>(uri, 1, 0, "SnowField");
    qmlRegisterType<FairyLights>(uri, 1, 0, "FairyLights");
    qmlRegisterType<BaubleCluster>(uri, 1, 0, "BaubleCluster");
    qmlRegisterType<ChristmasTree>(uri, 1, 0, "ChristmasTree");
    qmlRegisterType<GhostFigure>(uri, 1, 0, "GhostFigure");
    qmlRegisterType<GhostPeek>(uri, 1, 0, "GhostPeek");
    qmlRegisterType<CandlelightFlicker>(uri, 1, 0, "CandlelightFlicker");
}

} // namespace larkspin
