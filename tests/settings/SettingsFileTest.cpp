/*
 * Checks how settings become JSON and how JSON becomes settings again. One table, holding a
 * changed value and its expected JSON for each key, drives the round trip and supplies the exact
 * set of names a written file may have. The decoding tests sort imperfect input by its effect: an
 * absent key takes a fall-back, an unknown text or a damaged tolerant key costs its own value, and
 * a wrong kind under a strict key rejects the whole document.
 */
#include "settings/SettingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin {
namespace {

QByteArray json(const char* text)
{
    return QByteArray(text);
}

// Parses with Qt directly instead of SettingsFile::decode, so a key misnamed the same way in both
// directions still shows. Bytes that do not parse give an empty object, and the key checks then
// fail.
QJsonObject encodedObject(const SettingsPayload& payload)
{
    return QJsonDocument::fromJson(SettingsFile::encode(payload)).object();
}

// Hands back a default payload after a refusal so the caller's comparisons still run. It uses
// EXPECT because a failing ASSERT returns without a value, which does not compile in a function
// that returns a payload.
SettingsPayload decodeOrFail(const QByteArray& bytes, const SettingsFile::Fallbacks& fallbacks = {})
{
    const Result<SettingsPayload> decoded = SettingsFile::decode(bytes, fallbacks);
    EXPECT_TRUE(decoded.has_value()) << qPrintable(decoded ? QString() : decoded.error().message);
    return decoded.value_or(SettingsPayload{});
}

struct KeyCase {
    const char* key;
    std::function<void(SettingsPayload&)> change; // away from the fresh-installation value
    QJsonValue written;
};

// A new settings key needs a row here and a higher count in the round-trip test. The order of rows
// does not matter, as one test takes them singly and the other sorts the names.
std::vector<KeyCase> everyKey()
{
    // Captured by value in its row, because the rows outlive this function's locals. The modifiers
    // value 0x1100 is 4352 in decimal.
    ShortcutOverrides overrides;
    overrides.insert(QStringLiteral("shuffle"), HotKeyChord{1, 0x1100});
    DesktopLyricsSettings lyrics;
    lyrics.isOn = true;
    lyrics.lineCount = DesktopLyricsLineCount::three;
    lyrics.fontStyle = DesktopLyricsFontStyle::sans;
    // The expected value comes from toJson itself, so this row proves that the object lands under
    // its key and reads back, not what its inner names are. The tolerant-key test uses some of
    // those names literally.
    const QJsonObject lyricsJson = toJson(lyrics);
    // The rows flip flags away from their defaults, so they also show which ones start on. The
    // bookmark contains a 0xff byte, which is not valid text, hence Base64; its size of 7 is given
    // because its first byte is zero.
    return {
        {"artworkSource", [](auto& p) { p.artworkSource = ArtworkSource::youtube; }, "youtube"},
        {"setupCompleted", [](auto& p) { p.setupCompleted = true; }, true},
        {"playbackSource", [](auto& p) { p.playbackSource = PlaybackSource::localFiles; }, "local_files"},
        {"allowSafariFocusFallback", [](auto& p) { p.allowSafariFocusFallback = true; }, true},
        {"showMiniSeekbar", [](auto& p) { p.showMiniSeekbar = true; }, true},
        {"showMenuBarTransportControl", [](auto& p) { p.showMenuBarTransportControl = false; }, false},
        {"showShuffleRepeatControls", [](auto& p) { p.showShuffleRepeatControls = false; }, false},
        {"hasExplicitShuffleRepeatPreference", [](auto& p) { p.hasExplicitShuffleRepeatPreference = true; }, true},
        {"enableDynamicAccentFromArtwork", [](auto& p) { p.enableDynamicAccentFromArtwork = true; }, true},
        {"crashReportsEnabled", [](auto& p) { p.crashReportsEnabled = false; }, false},
        {"panelAutoHideLearned", [](auto& p) { p.panelAutoHideLearned = false; }, false},
        {"launchAtLogin", [](auto& p) { p.launchAtLogin = false; }, false},
        {"selfHostedEnabled", [](auto& p) { p.selfHostedEnabled = true; }, true},
        {"spotifyEnabled", [](auto& p) { p.spotifyEnabled = false; }, false},
        {"localFilesEnabled", [](auto& p) { p.localFilesEnabled = true; }, true},
        {"localFilesFolderBookmark", [](auto& p) { p.localFilesFolderBookmark = QByteArray("\x00\xff book", 7); },
         QString::fromLatin1(QByteArray("\x00\xff book", 7).toBase64())},
        {"recentsEnabled", [](auto& p) { p.recentsEnabled = false; }, false},
        {"expandArtworkByDefault", [](auto& p) { p.expandArtworkByDefault = true; }, true},
        {"autoUpdateChecksEnabled", [](auto& p) { p.autoUpdateChecksEnabled = false; }, false},
        {"spotifyBackgroundLaunchEnabled", [](auto& p) { p.spotifyBackgroundLaunchEnabled = false; }, false},
        {"sourceMRU", [](auto& p) { p.sourceMRU = {"music", "navidrome"}; }, QJsonArray{"music", "navidrome"}},
        {"nowPlayingDisplay", [](auto& p) { p.nowPlayingDisplay = NowPlayingDisplay::notch; }, "notch"},
        {"playerLayout", [](auto& p) { p.playerLayout = PlayerLayout::artwork; }, "artwork"},
        {"playerPlacement", [](auto& p) { p.playerPlacement = PlayerPlacement::menuBar; }, "menuBar"},
        {"youtubeBrowserPreference", [](auto& p) { p.youtubeBrowserPreference = YouTubeBrowserPreference::chrome; },
         "chrome"},
        {"showNotchArtwork", [](auto& p) { p.showNotchArtwork = false; }, false},
        {"showNotchLyrics", [](auto& p) { p.showNotchLyrics = true; }, true},
        {"quickSearchEnabled", [](auto& p) { p.quickSearchEnabled = false; }, false},
        {"songRecognitionEnabled", [](auto& p) { p.songRecognitionEnabled = false; }, false},
        {"showVolumeControl", [](auto& p) { p.showVolumeControl = false; }, false},
        {"showSpeedControl", [](auto& p) { p.showSpeedControl = false; }, false},
        {"seasonalTouchesEnabled", [](auto& p) { p.seasonalTouchesEnabled = false; }, false},
        {"trackpadGesturesEnabled", [](auto& p) { p.trackpadGesturesEnabled = false; }, false},
        {"hapticsEnabled", [](auto& p) { p.hapticsEnabled = false; }, false},
        {"menuBarTextStyle", [](auto& p) { p.menuBarTextStyle = MenuBarTextStyle::titleArtist; }, "titleArtist"},
        {"menuBarScrollsLongTitles", [](auto& p) { p.menuBarScrollsLongTitles = false; }, false},
        {"notchPeeksOnTrackChange", [](auto& p) { p.notchPeeksOnTrackChange = false; }, false},
        {"notchHidesInFullScreen", [](auto& p) { p.notchHidesInFullScreen = false; }, false},
        {"shortcutOverrides", [overrides](auto& p) { p.shortcutOverrides = overrides; },
         QJsonObject{{"shuffle", QJsonObject{{"keyCode", 1}, {"modifiers", 0x1100}}}}},
        {"disabledShortcuts", [](auto& p) { p.disabledShortcuts = {"next", "playPause"}; },
         QJsonArray{"next", "playPause"}},
        {"usageCountsEnabled", [](auto& p) { p.usageCountsEnabled = false; }, false},
        {"desktopLyrics", [lyrics](auto& p) { p.desktopLyrics = lyrics; }, lyricsJson},
        {"funnelMilestones", [](auto& p) { p.funnelMilestones = QStringList{"firstPlay"}; }, QJsonArray{"firstPlay"}},
        {"prefersEnglishLetterLyrics", [](auto& p) { p.prefersEnglishLetterLyrics = true; }, true},
    };
}

TEST(SettingsFile, EveryKeyIsWrittenUnderItsNameAndReadBack)
{
    const auto cases = everyKey();
    ASSERT_EQ(cases.size(), 44u);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        SettingsPayload changed;
        c.change(changed);
        // A row that left the default in place could still pass the round trip if decoding ignored
        // its key.
        ASSERT_NE(changed, SettingsPayload{}) << "the row must move the value away from its default";

        EXPECT_EQ(encodedObject(changed).value(QLatin1String(c.key)), c.written);
        // The whole payload is compared, so a key that disturbs another field on the way back
        // fails here as well.
        EXPECT_EQ(decodeOrFail(SettingsFile::encode(changed)), changed);
    }
}

TEST(SettingsFile, WritesExactlyTheKnownKeysAndLeavesOutEmptyOptionals)
{
    SettingsPayload full;
    full.localFilesFolderBookmark = QByteArray("b");
    full.funnelMilestones = QStringList{};
    QStringList expected;
    for (const KeyCase& c : everyKey()) {
        expected.append(QLatin1String(c.key));
    }
    // QJsonObject::keys() returns the names in sorted order, so the expected list is sorted to
    // match.
    expected.sort();
    EXPECT_EQ(encodedObject(full).keys(), expected);

    // Empty optionals leave no key, while empty collections are written as {} and []. value() on
    // an absent key gives an undefined value, which equals neither, so the two comparisons also
    // prove that those keys are there.
    const QJsonObject bare = encodedObject(SettingsPayload{});
    EXPECT_FALSE(bare.contains(QLatin1String("localFilesFolderBookmark")));
    EXPECT_FALSE(bare.contains(QLatin1String("funnelMilestones")));
    EXPECT_EQ(bare.value(QLatin1String("shortcutOverrides")), QJsonObject{});
    EXPECT_EQ(bare.value(QLatin1String("disabledShortcuts")), QJsonArray{});
    const SettingsPayload back = decodeOrFail(SettingsFile::encode(SettingsPayload{}));
    EXPECT_FALSE(back.localFilesFolderBookmark.has_value());
    EXPECT_FALSE(back.funnelMilestones.has_value());
    // An empty milestone list is a value of its own and survives.
    EXPECT_EQ(decodeOrFail(SettingsFile::encode(full)).funnelMilestones, QStringList{});
}

TEST(SettingsFile, AbsentKeysTakeTheirFallBacks)
{
    // The counters show that the system is asked once when a key is absent and not again when it
    // is present. For launchAtLogin the value alone would prove little, since a default payload
    // already has it on.
    int loginAsked = 0;
    int legacyAsked = 0;
    SettingsFile::Fallbacks fallbacks;
    fallbacks.loginItemEnabled = [&] { ++loginAsked; return true; };
    fallbacks.legacyRecentHistoryEnabled = [&] { ++legacyAsked; return std::optional<bool>(false); };

    // The earlier name of the self-hosted source.
    const SettingsPayload p = decodeOrFail(json(R"({"playbackSource":"navidrome","sourceMRU":null})"), fallbacks);
    // Starting from the defaults states that the other absent keys keep their fresh values. The
    // null under sourceMRU counts as absent, though a text or a number in the list rejects the
    // document.
    SettingsPayload expected;
    expected.playbackSource = PlaybackSource::subsonic;
    expected.usageCountsEnabled = false; // a file from before the key existed
    expected.launchAtLogin = true;       // what the system reports
    expected.recentsEnabled = false;     // the legacy switch
    EXPECT_EQ(p, expected);
    EXPECT_EQ(loginAsked, 1);
    EXPECT_EQ(legacyAsked, 1);

    // Present keys never reach outside the file.
    decodeOrFail(json(R"({"launchAtLogin":false,"recentsEnabled":true})"), fallbacks);
    EXPECT_EQ(loginAsked, 1);
    EXPECT_EQ(legacyAsked, 1);

    // Without answers: not registered, and recents on.
    const SettingsPayload bare = decodeOrFail(json("{}"));
    EXPECT_FALSE(bare.launchAtLogin);
    EXPECT_TRUE(bare.recentsEnabled);
}

TEST(SettingsFile, LegacyAndUnknownTextsTakeTheRowsFallBack)
{
    // A row checks one field, since absent keys take fall-backs that a comparison of whole
    // payloads would have to repeat.
    struct Case {
        const char* document;
        std::function<bool(const SettingsPayload&)> holds;
    };
    // Matching is case-sensitive: "Artwork" reads as compact, "artwork" as artwork. The text
    // "popover" also reads as compact, although PlayerLayout has a popover value that the store
    // uses for the attached panel. Entries of sourceMRU are kept as written, so "navidrome" is not
    // renamed there, unlike under playbackSource.
    const std::vector<Case> cases = {
        {R"({"playerLayout":"popover"})", [](auto& p) { return p.playerLayout == PlayerLayout::compact; }},
        {R"({"playerLayout":"Artwork"})", [](auto& p) { return p.playerLayout == PlayerLayout::compact; }},
        {R"({"playerLayout":"artwork"})", [](auto& p) { return p.playerLayout == PlayerLayout::artwork; }},
        {R"({"playbackSource":"Spotify"})", [](auto& p) { return p.playbackSource == PlaybackSource::youtube; }},
        {R"({"playbackSource":"music"})", [](auto& p) { return p.playbackSource == PlaybackSource::music; }},
        {R"({"artworkSource":"flickr"})", [](auto& p) { return p.artworkSource == ArtworkSource::apple; }},
        {R"({"nowPlayingDisplay":"dock"})", [](auto& p) { return p.nowPlayingDisplay == NowPlayingDisplay::menuBar; }},
        {R"({"playerPlacement":"popover"})", [](auto& p) { return p.playerPlacement == PlayerPlacement::floating; }},
        {R"({"youtubeBrowserPreference":"firefox"})",
         [](auto& p) { return p.youtubeBrowserPreference == YouTubeBrowserPreference::automatic; }},
        {R"({"menuBarTextStyle":""})", [](auto& p) { return p.menuBarTextStyle == MenuBarTextStyle::title; }},
        {R"({"sourceMRU":["navidrome","x"]})",
         [](auto& p) { return p.sourceMRU == QStringList{"navidrome", "x"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_TRUE(c.holds(decodeOrFail(json(c.document))));
    }
}

// Under these keys a wrong kind is skipped or replaced at the smallest level that holds it: one
// list entry, one field or one shortcut. The whole value goes when its container is wrong.
TEST(SettingsFile, TolerantKeysNeverRejectTheDocument)
{
    struct Case {
        const char* document;
        std::function<bool(const SettingsPayload&)> holds;
    };
    // The override for "next" lacks modifiers and is dropped while "shuffle" stays. In the list of
    // disabled shortcuts, 7 and null go and the text stays. A line count must be a whole JSON
    // number: 3.0 is read as three, while 3.5 and "3" leave the default.
    const std::vector<Case> cases = {
        {R"({"shortcutOverrides":{"shuffle":{"keyCode":3,"modifiers":4352},"next":{"keyCode":2}}})",
         [](auto& p) {
             return p.shortcutOverrides == ShortcutOverrides{{"shuffle", HotKeyChord{3, 4352}}};
         }},
        {R"({"shortcutOverrides":"x"})", [](auto& p) { return p.shortcutOverrides.isEmpty(); }},
        {R"({"disabledShortcuts":["shuffle",7,null]})",
         [](auto& p) { return p.disabledShortcuts == QStringList{"shuffle"}; }},
        {R"({"disabledShortcuts":{"a":1}})", [](auto& p) { return p.disabledShortcuts.isEmpty(); }},
        {R"({"funnelMilestones":3})", [](auto& p) { return !p.funnelMilestones.has_value(); }},
        {R"({"funnelMilestones":["a",{},"b"]})",
         [](auto& p) { return p.funnelMilestones == QStringList{"a", "b"}; }},
        {R"({"desktopLyrics":"on"})", [](auto& p) { return p.desktopLyrics == DesktopLyricsSettings{}; }},
        {R"({"desktopLyrics":{"isOn":true,"position":"sideways","lineCount":"3","fontStyle":7}})",
         [](auto& p) {
             DesktopLyricsSettings expected;
             expected.isOn = true;
             return p.desktopLyrics == expected;
         }},
        {R"({"desktopLyrics":{"lineCount":3.0}})",
         [](auto& p) { return p.desktopLyrics.lineCount == DesktopLyricsLineCount::three; }},
        {R"({"desktopLyrics":null})", [](auto& p) { return p.desktopLyrics == DesktopLyricsSettings{}; }},
        {R"({"desktopLyrics":{"isOn":null,"pausesOnBattery":1,"displays":["all"],"lineCount":3.5}})",
         [](auto& p) { return p.desktopLyrics == DesktopLyricsSettings{}; }},
        {R"({"desktopLyrics":{"pausesOnBattery":true,"displays":"all","lineCount":null}})",
         [](auto& p) {
             // The text "all" is accepted for displays, while the row above wraps it in an array
             // and gets the default.
             DesktopLyricsSettings expected;
             expected.pausesOnBattery = true;
             expected.displays = DesktopLyricsDisplays::all;
             return p.desktopLyrics == expected;
         }},
        {R"({"prefersEnglishLetterLyrics":1})", [](auto& p) { return !p.prefersEnglishLetterLyrics; }},
        {R"({"anotherBuildsKey":{"deep":[1,2]}})", [](auto& p) { return p.usageCountsEnabled == false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_TRUE(c.holds(decodeOrFail(json(c.document))));
    }
    // A key of another build does not survive the next write.
    const SettingsPayload p = decodeOrFail(json(R"({"anotherBuildsKey":1})"));
    EXPECT_FALSE(encodedObject(p).contains(QLatin1String("anotherBuildsKey")));
}

TEST(SettingsFile, WrongKindsUnderStrictKeysRejectTheWholeDocument)
{
    // The rows cover three causes: a wrong kind under a strict key, a top level that is not an
    // object, and bytes that are not JSON, the empty document among them. The last row contains a
    // zero byte, so its size of 8 is explicit.
    const std::vector<QByteArray> documents = {
        R"({"setupCompleted":1})",
        R"({"launchAtLogin":"true"})",
        R"({"usageCountsEnabled":0})",
        R"({"recentsEnabled":[]})",
        R"({"playbackSource":3})",
        R"({"artworkSource":true})",
        R"({"playerLayout":{}})",
        R"({"menuBarTextStyle":["title"]})",
        R"({"localFilesFolderBookmark":5})",
        R"({"localFilesFolderBookmark":"not base64!"})",
        R"({"sourceMRU":"youtube"})",
        R"({"sourceMRU":["youtube",3]})",
        R"([])",
        R"("settings")",
        R"({"setupCompleted":tr)",
        "",
        QByteArray("\xff\xfe\x00\x01junk", 8),
    };
    // Many of these documents have no launchAtLogin key, so a decoder that asked for fall-backs
    // before checking the other keys would be caught by this count.
    int loginAsked = 0;
    SettingsFile::Fallbacks fallbacks;
    fallbacks.loginItemEnabled = [&] { ++loginAsked; return true; };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.toStdString());
        const Result<SettingsPayload> decoded = SettingsFile::decode(document, fallbacks);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().code, QLatin1String("decoding_error"));
    }
    EXPECT_EQ(loginAsked, 0);
}

} // namespace
} // namespace larkspin
