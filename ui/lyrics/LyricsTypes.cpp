/*
 * Makes the lyric view classes known to QML as module Larkspin 1.0. The three types that live
 * inside the application's lyrics state are registered as uncreatable, so QML can name them but
 * gets no instance of its own; the others are created by QML, two of them as singletons.
 */
#include "ui/lyrics/LyricsTypes.h"

#include "ui/lyrics/LyricDepth.h"
#include "ui/lyrics/LyricDepthMotion.h"
#include "ui/lyrics/LyricText.h"
#include "ui/lyrics/LyricWipeText.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/lyrics/ScrollCatcher.h"

#include <QtQml/qqml.h>

namespace larkspin {

void registerLyricsTypes()
{
    // The module takes no registrations once an engine has imported it.
    static bool registered = false;
    // A plain flag without a lock: calls have to come one after another.
    if (registered) {
        return;
    }
    registered = true;
    const QString fromEngine = QStringLiteral("The lyrics come from the application");
    qmlRegisterUncreatableType<LyricsViewState>("Larkspin", 1, 0, "LyricsViewState", fromEngine);
    qmlRegisterUncreatableType<LyricLinesModel>("Larkspin", 1, 0, "LyricLinesModel", fromEngine);
    qmlRegisterUncreatableType<LyricWipeClock>("Larkspin", 1, 0, "LyricWipeClock", fromEngine);
    qmlRegisterType<LyricWipeText>("Larkspin", 1, 0, "LyricWipeText");
    qmlRegisterType<LyricGlideBox>("Larkspin", 1, 0, "LyricGlideBox");
    qmlRegisterType<LyricDepthMotion>("Larkspin", 1, 0, "LyricDepthMotion");
    // The engine runs this factory when QML first uses the singleton and then owns the object, so
    // each engine gets its own.
    qmlRegisterSingletonType<LyricDepth>("Larkspin", 1, 0, "LyricDepth",
                                         [](QQmlEngine*, QJSEngine*) { return new LyricDepth; });
    qmlRegisterSingletonType<LyricText>("Larkspin", 1, 0, "LyricText",
                                        [](QQmlEngine*, QJSEngine*) { return new LyricText; });
    qmlRegisterType<ScrollCatcher>("Larkspin", 1, 0, "ScrollCatcher");
}

} // namespace larkspin
