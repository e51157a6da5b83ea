/*
 * Converts the settings payload to compact JSON and back, and reads the stored bytes. Decoding
 * runs in a fixed order: parse the object, read the strict keys through one StrictReader, stop if
 * any of them failed, read the tolerant keys, then ask the fallbacks for two settings the document
 * may lack. A strict key of the wrong kind refuses the whole document, while a bad tolerant key
 * costs only its own value. Encoding writes the same keys, so a setting added to one side has to
 * be added to the other.
 */
#include "settings/SettingsFile.h"

#include "core/StoredDocument.h"
#include "core/json/ObjectReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin::SettingsFile {

namespace {

// The strict keys, on the shared reader (the first failure is kept and
// later reads answer nothing), with the defaults this file fills in.
class StrictReader {
public:
    explicit StrictReader(const QJsonObject& object) : reader_(object) {}

    // Builds the optional from a copy of the reader's error, so the caller can return it after the
    // reader is gone.
    std::optional<Error> error() const { return reader_.ok() ? std::nullopt : std::optional<Error>(reader_.error()); }

    // Writes the result only while no read has failed; after a failure the target keeps what it
    // had. The absent argument, not the payload's own initial value, decides what a missing key
    // means.
    void flag(const char* key, bool& out, bool absent)
    {
        const std::optional<bool> value = reader_.optionalFlag(key);
        if (reader_.ok()) {
            out = value.value_or(absent);
        }
    }

    // Absent or null answers no value; the caller fills it.
    std::optional<bool> flag(const char* key) { return reader_.optionalFlag(key); }

    std::optional<QString> text(const char* key) { return reader_.optionalText(key); }

    // No value can mean an absent key or a failure, and only error() tells them apart. An absent
    // bookmark is fine, but a damaged one refuses the document.
    std::optional<QByteArray> bookmark(const char* key)
    {
        const std::optional<QString> encoded = text(key);
        if (!encoded) {
            return std::nullopt;
        }
        // Without the abort option Qt skips characters outside the alphabet and returns whatever
        // bytes are left, so a damaged bookmark would pass as a different one.
        auto decoded = QByteArray::fromBase64Encoding(
            encoded->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            reader_.failWith(key, QStringLiteral("the bookmark is not valid base64."));
            return std::nullopt;
        }
        return *decoded;
    }

    // An absent list reads as empty. A single element that is not text fails the whole read: ["a",
    // 3] records an error naming the kind of the second element and gives an empty list, not a
    // list holding "a".
    QStringList texts(const char* key)
    {
        const std::optional<QJsonArray> array = reader_.optionalArray(key);
        if (!array) {
            return {};
        }
        QStringList list;
        for (const QJsonValue& element : *array) {
            if (!element.isString()) {
                reader_.failWith(key, QStringLiteral("expected text in the list, found %1.")
                                          .arg(JsonRead::kindName(element)));
                return {};
            }
            list.append(element.toString());
        }
        return list;
    }

private:
    JsonRead::ObjectReader reader_;
};

// The text elements of an array; anything else is skipped.
std::optional<QStringList> tolerantTexts(const QJsonValue& value)
{
    // No value means the input was not an array; an array without any text gives an empty list
    // instead. For example, ["a", 5, "b"] gives "a" and "b", and [5] gives an empty list.
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        if (element.isString()) {
            list.append(element.toString());
        }
    }
    return list;
}

// An unknown source falls back to youtube rather than failing, so a file naming a source this
// build lacks still loads.
PlaybackSource sourceFromText(const QString& text)
{
    if (text == QLatin1String("navidrome")) {
        return PlaybackSource::subsonic; // the self-hosted source's earlier name
    }
    return playbackSourceFromString(text).value_or(PlaybackSource::youtube);
}

// Reads straight from the object instead of through StrictReader, so nothing found here can refuse
// the document. It has no way to report an error, which is why decode calls it after the strict
// check.
void readTolerantKeys(const QJsonObject& object, SettingsPayload& p)
{
    if (auto overrides = shortcutOverridesFromJson(object.value(QLatin1String("shortcutOverrides")))) {
        p.shortcutOverrides = overrides->overrides;
    }
    p.disabledShortcuts = tolerantTexts(object.value(QLatin1String("disabledShortcuts"))).value_or(QStringList());
    // Stays without a value when the key is not an array, unlike disabledShortcuts above, where
    // that case becomes an empty list.
    p.funnelMilestones = tolerantTexts(object.value(QLatin1String("funnelMilestones")));
    p.desktopLyrics = desktopLyricsSettingsFromJson(object.value(QLatin1String("desktopLyrics")))
                          .value_or(DesktopLyricsSettings());
    const QJsonValue english = object.value(QLatin1String("prefersEnglishLetterLyrics"));
    p.prefersEnglishLetterLyrics = english.isBool() && english.toBool();
}

} // namespace

// Gives either a complete payload or the first error, never a half-read payload.
Result<SettingsPayload> decode(const QByteArray& bytes, const Fallbacks& fallbacks)
{
    auto parsed = JsonRead::parseObject(bytes);
    if (!parsed) {
        return tl::unexpected(parsed.error());
    }
    const QJsonObject& object = *parsed;
    // One reader serves all the strict keys, so the reads below need no check of their own; the
    // first failure waits in it for the single test further down.
    StrictReader r(object);
    SettingsPayload p;

    // Strictness covers the kind of value, not the wording: a number here refuses the document,
    // while an unknown text gives apple. An absent key leaves the payload's initial value. The
    // other text keys below follow the same pattern.
    if (auto t = r.text("artworkSource")) {
        p.artworkSource = *t == QLatin1String("youtube") ? ArtworkSource::youtube : ArtworkSource::apple;
    }
    r.flag("setupCompleted", p.setupCompleted, false);
    if (auto t = r.text("playbackSource")) {
        p.playbackSource = sourceFromText(*t);
    }
    r.flag("allowSafariFocusFallback", p.allowSafariFocusFallback, false);
    r.flag("showMiniSeekbar", p.showMiniSeekbar, false);
    // The last argument differs from flag to flag, so a file without this key shows the control,
    // while one without showMiniSeekbar hides the seekbar. Changing it alters what existing files
    // without the key mean.
    r.flag("showMenuBarTransportControl", p.showMenuBarTransportControl, true);
    r.flag("showShuffleRepeatControls", p.showShuffleRepeatControls, true);
    r.flag("hasExplicitShuffleRepeatPreference", p.hasExplicitShuffleRepeatPreference, false);
    r.flag("enableDynamicAccentFromArtwork", p.enableDynamicAccentFromArtwork, false);
    r.flag("crashReportsEnabled", p.crashReportsEnabled, true);
    r.flag("panelAutoHideLearned", p.panelAutoHideLearned, true);
    // Kept as an optional, as recentsEnabled is below, because a missing key is answered by a
    // fallback rather than by a constant. A stored false must stay distinct from no value.
    const std::optional<bool> launchAtLogin = r.flag("launchAtLogin");
    r.flag("selfHostedEnabled", p.selfHostedEnabled, false);
    r.flag("spotifyEnabled", p.spotifyEnabled, true);
    r.flag("localFilesEnabled", p.localFilesEnabled, false);
    p.localFilesFolderBookmark = r.bookmark("localFilesFolderBookmark");
    const std::optional<bool> recentsEnabled = r.flag("recentsEnabled");
    r.flag("expandArtworkByDefault", p.expandArtworkByDefault, false);
    r.flag("autoUpdateChecksEnabled", p.autoUpdateChecksEnabled, true);
    r.flag("spotifyBackgroundLaunchEnabled", p.spotifyBackgroundLaunchEnabled, true);
    p.sourceMRU = r.texts("sourceMRU");
    if (auto t = r.text("nowPlayingDisplay")) {
        p.nowPlayingDisplay = *t == QLatin1String("notch") ? NowPlayingDisplay::notch : NowPlayingDisplay::menuBar;
    }
    if (auto t = r.text("playerLayout")) {
        // "popover" is what an earlier build stored for the attached panel;
        // the placement carries that now, so it reads as the compact layout.
        p.playerLayout = *t == QLatin1String("artwork") ? PlayerLayout::artwork : PlayerLayout::compact;
    }
    if (auto t = r.text("playerPlacement")) {
        p.playerPlacement = *t == QLatin1String("menuBar") ? PlayerPlacement::menuBar : PlayerPlacement::floating;
    }
    if (auto t = r.text("youtubeBrowserPreference")) {
        p.youtubeBrowserPreference = youTubeBrowserPreferenceFromString(*t).value_or(YouTubeBrowserPreference::automatic);
    }
    r.flag("showNotchArtwork", p.showNotchArtwork, true);
    r.flag("showNotchLyrics", p.showNotchLyrics, false);
    r.flag("quickSearchEnabled", p.quickSearchEnabled, true);
    r.flag("songRecognitionEnabled", p.songRecognitionEnabled, true);
    r.flag("showVolumeControl", p.showVolumeControl, true);
    r.flag("showSpeedControl", p.showSpeedControl, true);
    r.flag("seasonalTouchesEnabled", p.seasonalTouchesEnabled, true);
    r.flag("trackpadGesturesEnabled", p.trackpadGesturesEnabled, true);
    r.flag("hapticsEnabled", p.hapticsEnabled, true);
    if (auto t = r.text("menuBarTextStyle")) {
        p.menuBarTextStyle = menuBarTextStyleFromString(*t).value_or(MenuBarTextStyle::title);
    }
    r.flag("menuBarScrollsLongTitles", p.menuBarScrollsLongTitles, true);
    r.flag("notchPeeksOnTrackChange", p.notchPeeksOnTrackChange, true);
    r.flag("notchHidesInFullScreen", p.notchHidesInFullScreen, true);
    // An installation whose file predates the key never agreed to usage counts.
    r.flag("usageCountsEnabled", p.usageCountsEnabled, false);

    // Must follow the last strict read and precede any use of the payload, as a failure leaves
    // later fields at their initial values, which look like real settings.
    if (r.error()) {
        return tl::unexpected(*r.error());
    }
    readTolerantKeys(object, p);

    // Asked only now, so a rejected document never reaches outside the file.
    if (launchAtLogin) {
        p.launchAtLogin = *launchAtLogin;
    } else {
        // The test for an unset callback comes first because calling an empty std::function
        // throws; without a callback the setting is false.
        p.launchAtLogin = fallbacks.loginItemEnabled && fallbacks.loginItemEnabled();
    }
    if (recentsEnabled) {
        p.recentsEnabled = *recentsEnabled;
    } else {
        // The stored value wins, then the legacy answer, then true. A missing callback and one
        // that has no answer both end at true, while a legacy false is kept.
        const std::optional<bool> legacy =
            fallbacks.legacyRecentHistoryEnabled ? fallbacks.legacyRecentHistoryEnabled() : std::nullopt;
        p.recentsEnabled = legacy.value_or(true);
    }
    return p;
}

// Writes every setting, defaults included, except for the two optional ones when they hold no
// value. Since launchAtLogin and recentsEnabled are among those written, decoding this output no
// longer consults the fallbacks.
QByteArray encode(const SettingsPayload& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("artworkSource"), toString(p.artworkSource));
    o.insert(QStringLiteral("setupCompleted"), p.setupCompleted);
    o.insert(QStringLiteral("playbackSource"), toString(p.playbackSource));
    o.insert(QStringLiteral("allowSafariFocusFallback"), p.allowSafariFocusFallback);
    o.insert(QStringLiteral("showMiniSeekbar"), p.showMiniSeekbar);
    o.insert(QStringLiteral("showMenuBarTransportControl"), p.showMenuBarTransportControl);
    o.insert(QStringLiteral("showShuffleRepeatControls"), p.showShuffleRepeatControls);
    o.insert(QStringLiteral("hasExplicitShuffleRepeatPreference"), p.hasExplicitShuffleRepeatPreference);
    o.insert(QStringLiteral("enableDynamicAccentFromArtwork"), p.enableDynamicAccentFromArtwork);
    o.insert(QStringLiteral("crashReportsEnabled"), p.crashReportsEnabled);
    o.insert(QStringLiteral("panelAutoHideLearned"), p.panelAutoHideLearned);
    o.insert(QStringLiteral("launchAtLogin"), p.launchAtLogin);
    o.insert(QStringLiteral("selfHostedEnabled"), p.selfHostedEnabled);
    o.insert(QStringLiteral("spotifyEnabled"), p.spotifyEnabled);
    o.insert(QStringLiteral("localFilesEnabled"), p.localFilesEnabled);
    // Omitted rather than written as an empty text, so decoding gives no value again. Base64
    // output is plain ASCII, so the Latin-1 conversion loses nothing.
    if (p.localFilesFolderBookmark) {
        o.insert(QStringLiteral("localFilesFolderBookmark"),
                 QString::fromLatin1(p.localFilesFolderBookmark->toBase64()));
    }
    o.insert(QStringLiteral("recentsEnabled"), p.recentsEnabled);
    o.insert(QStringLiteral("expandArtworkByDefault"), p.expandArtworkByDefault);
    o.insert(QStringLiteral("autoUpdateChecksEnabled"), p.autoUpdateChecksEnabled);
    o.insert(QStringLiteral("spotifyBackgroundLaunchEnabled"), p.spotifyBackgroundLaunchEnabled);
    o.insert(QStringLiteral("sourceMRU"), QJsonArray::fromStringList(p.sourceMRU));
    o.insert(QStringLiteral("nowPlayingDisplay"), toString(p.nowPlayingDisplay));
    // This does not round-trip for popover: it is written as "popover" and decoded as compact.
    o.insert(QStringLiteral("playerLayout"), toString(p.playerLayout));
    o.insert(QStringLiteral("playerPlacement"), toString(p.playerPlacement));
    o.insert(QStringLiteral("youtubeBrowserPreference"), toString(p.youtubeBrowserPreference));
    o.insert(QStringLiteral("showNotchArtwork"), p.showNotchArtwork);
    o.insert(QStringLiteral("showNotchLyrics"), p.showNotchLyrics);
    o.insert(QStringLiteral("quickSearchEnabled"), p.quickSearchEnabled);
    o.insert(QStringLiteral("songRecognitionEnabled"), p.songRecognitionEnabled);
    o.insert(QStringLiteral("showVolumeControl"), p.showVolumeControl);
    o.insert(QStringLiteral("showSpeedControl"), p.showSpeedControl);
    o.insert(QStringLiteral("seasonalTouchesEnabled"), p.seasonalTouchesEnabled);
    o.insert(QStringLiteral("trackpadGesturesEnabled"), p.trackpadGesturesEnabled);
    o.insert(QStringLiteral("hapticsEnabled"), p.hapticsEnabled);
    o.insert(QStringLiteral("menuBarTextStyle"), toString(p.menuBarTextStyle));
    o.insert(QStringLiteral("menuBarScrollsLongTitles"), p.menuBarScrollsLongTitles);
    o.insert(QStringLiteral("notchPeeksOnTrackChange"), p.notchPeeksOnTrackChange);
    o.insert(QStringLiteral("notchHidesInFullScreen"), p.notchHidesInFullScreen);
    o.insert(QStringLiteral("shortcutOverrides"), shortcutOverridesToJson(p.shortcutOverrides));
    o.insert(QStringLiteral("disabledShortcuts"), QJsonArray::fromStringList(p.disabledShortcuts));
    o.insert(QStringLiteral("usageCountsEnabled"), p.usageCountsEnabled);
    o.insert(QStringLiteral("desktopLyrics"), toJson(p.desktopLyrics));
    // An empty list is still written, as [], and reads back as an empty list; only a missing value
    // leaves the key out. That keeps the two states apart across a save.
    if (p.funnelMilestones) {
        o.insert(QStringLiteral("funnelMilestones"), QJsonArray::fromStringList(*p.funnelMilestones));
    }
    o.insert(QStringLiteral("prefersEnglishLetterLyrics"), p.prefersEnglishLetterLyrics);
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not affect the
    // bytes.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns the stored bytes undecoded, or the error from reading them; passing them to decode is
// the caller's separate step, which also needs the fallbacks.
Result<QByteArray> readFile(const QString& path)
{
    return StoredDocument::read(path, kMaxBytes);
}

} // namespace larkspin::SettingsFile
