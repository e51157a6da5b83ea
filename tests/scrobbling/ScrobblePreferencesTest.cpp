/*
 * Checks the defaults of the scrobbling switches and that changes survive a reload. Sources are
 * stored as a list of the disabled ones, so an empty store means every source is on. Reloading is
 * tested by syncing one UserDefaults and opening another on the same path.
 */
#include "core/UserDefaults.h"
#include "scrobbling/ScrobblePreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

class ScrobblePreferencesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The same path on each call, which lets a second store read what the first one saved.
    QString path() const { return dir.filePath(QStringLiteral("defaults.ini")); }
};

TEST_F(ScrobblePreferencesTest, StartsWithEverySourceOnAndBothOtherAppSwitchesOff)
{
    UserDefaults defaults(path());
    ScrobblePreferences preferences(defaults);
    for (LocalPlaybackSource source : allLocalPlaybackSources()) {
        EXPECT_TRUE(preferences.isEnabled(source)) << rawValue(source).toStdString();
    }
    EXPECT_FALSE(preferences.scrobbleOtherApps());
    EXPECT_FALSE(preferences.scrobbleAnyApp());
}

TEST_F(ScrobblePreferencesTest, SwitchesAreSavedSortedAndReadBackUnknownWordsKept)
{
    {
        // The inner scope destroys the first store and its preferences, so the values checked
        // below come from the file.
        UserDefaults defaults(path());
        // A word that matches no known source, written before the preferences exist. Later changes
        // must carry it along, not drop it.
        defaults.setStringList(QLatin1String(ScrobblePreferences::disabledSourcesKey), {QStringLiteral("zune")});
        ScrobblePreferences preferences(defaults);
        int otherAppsChanges = 0;
        QObject::connect(&preferences, &ScrobblePreferences::scrobbleOtherAppsChanged,
                         [&otherAppsChanges] { ++otherAppsChanges; });
        preferences.setEnabled(LocalPlaybackSource::spotify, false);
        preferences.setEnabled(LocalPlaybackSource::music, false);
        EXPECT_EQ(defaults.stringListValue(QLatin1String(ScrobblePreferences::disabledSourcesKey)),
                  (QStringList{"music", "spotify", "zune"}));
        preferences.setEnabled(LocalPlaybackSource::music, true);
        preferences.setScrobbleOtherApps(true);
        // Setting the value it already has must not signal again, hence the count of 1 below.
        preferences.setScrobbleOtherApps(true);
        preferences.setScrobbleAnyApp(true);
        EXPECT_EQ(otherAppsChanges, 1);
        defaults.sync();
    }
    UserDefaults defaults(path());
    ScrobblePreferences preferences(defaults);
    EXPECT_EQ(defaults.stringListValue(QLatin1String(ScrobblePreferences::disabledSourcesKey)),
              (QStringList{"spotify", "zune"}));
    EXPECT_FALSE(preferences.isEnabled(LocalPlaybackSource::spotify));
    EXPECT_TRUE(preferences.isEnabled(LocalPlaybackSource::music));
    EXPECT_TRUE(preferences.disabledSources().contains(QStringLiteral("zune")));
    EXPECT_TRUE(preferences.scrobbleOtherApps());
    EXPECT_TRUE(preferences.scrobbleAnyApp());

    // Down to one word, the list still reads back as a list.
    preferences.setEnabled(LocalPlaybackSource::spotify, true);
    // The first store is still alive here, so the change has to be written out before another one
    // opens the file.
    defaults.sync();
    UserDefaults again(path());
    EXPECT_EQ(ScrobblePreferences(again).disabledSources(), (QSet<QString>{"zune"}));
}

} // namespace
} // namespace larkspin
