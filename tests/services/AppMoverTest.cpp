/*
 * Checks that the app mover recognises where the app runs from but does no more than log that
 * moving is unavailable. Each rig supplies its own settings store, a set home directory and a log
 * that collects lines. The tests run an offer or a setup request, then compare those lines and
 * make sure the offered mark was not written.
 */
#include "core/UserDefaults.h"
#include "services/AppMover.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using InstallLocationPolicy::Location;

struct MoverRig {
    QTemporaryDir dir;
    // The settings file lives in the temporary directory, so dir must be declared first and
    // outlive it.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    QStringList lines;

    AppMover mover(const QString& path, bool developmentBuild = false)
    {
        return AppMover({
            .bundlePath = path,
            .homeDirectory = QStringLiteral("/home/ada"),
            .defaults = defaults,
            .developmentBuild = developmentBuild,
            .uiTestMode = false,
            .log = [this](const QString& message, const QString& category) {
                // The callback writes into this rig, so the rig has to stay in place for as long
                // as the mover may log.
                lines.append(category + QStringLiteral(": ") + message);
            },
        });
    }
};

TEST(AppMover, NeverOffersNorMarksTheOfferHere)
{
    struct Case {
        const char* path;
        bool offeredBefore;
        bool developmentBuild;
        Location location;
        const char* line; // empty: silent
    };
    const Case cases[] = {
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", false, false, Location::downloads,
         "install: install location: running from downloads; moving is not available on this system"},
        {"/home/ada/Desktop/Larkspin.AppImage", false, false, Location::desktop,
         "install: install location: running from desktop; moving is not available on this system"},
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", true, false, Location::downloads, ""},
        {"/home/ada/Downloads/Larkspin-x86_64.AppImage", false, true, Location::downloads, ""},
        {"/usr/bin/larkspin", false, false, Location::elsewhere, ""},
    };
    // The location is reported the same in each Downloads case; an earlier offer or a development
    // build silences just the log line. An app in /usr/bin is elsewhere and stays silent too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MoverRig rig;
        if (c.offeredBefore) {
            rig.defaults.setBool(QString::fromLatin1(AppMover::offeredKey), true);
        }
        AppMover mover = rig.mover(QString::fromLatin1(c.path), c.developmentBuild);
        EXPECT_EQ(mover.location(), c.location);
        mover.offerIfNeeded();
        EXPECT_EQ(rig.lines, *c.line ? QStringList{QString::fromLatin1(c.line)} : QStringList());
        // The mark is present afterwards only if the case set it beforehand, so a logged notice
        // does not count as an offer.
        EXPECT_EQ(rig.defaults.contains(QString::fromLatin1(AppMover::offeredKey)), c.offeredBefore);
    }
}

TEST(AppMover, SetupsRequestSaysMovingIsNotAvailable)
{
    MoverRig rig;
    AppMover mover = rig.mover(QStringLiteral("/home/ada/Downloads/Larkspin.AppImage"));
    mover.moveFromSetup();
    // Unlike the offer, the setup request logs a line that does not name the location.
    EXPECT_EQ(rig.lines, QStringList{"install: install location: moving is not available on this system"});
    EXPECT_FALSE(rig.defaults.contains(QString::fromLatin1(AppMover::offeredKey)));
}

} // namespace
} // namespace larkspin
