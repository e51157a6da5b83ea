/*
 * Parses the loosely typed key-value data of a player notification into a reading, then decides
 * from plain values whether it is stale, which position to show and whether it beats a polled one.
 * Helpers in the unnamed namespace do the lenient lookups and the comparisons that several rules
 * share. The rules take the display, sync facts and clock as arguments and keep no state between
 * calls, so `now` must come from the same clock as the times inside those facts. The fast path
 * lays a reading over the current display and runs its position through the same rule.
 */
#include "nowplaying/drivers/MusicSnapshotPolicy.h"

#include "core/Normalizer.h"
#include "nowplaying/MusicIdentityPolicy.h"
#include "nowplaying/drivers/MusicSyncPolicy.h"

#include <QHash>
#include <QMetaType>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace larkspin::MusicSnapshotPolicy {

namespace {

using MusicSyncPolicy::normalisedArtist;
using MusicSyncPolicy::normalisedTitle;

// The user information with its keys lower-cased; of keys equal after
// lower-casing the first in key order stays.
QHash<QString, QVariant> caselessKeys(const QVariantMap& info)
{
    // QVariantMap iterates in ascending key order and upper case sorts before lower case, so
    // "Name" wins over "name".
    QHash<QString, QVariant> out;
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        const QString key = it.key().toLower();
        if (!out.contains(key)) {
            out.insert(key, it.value());
        }
    }
    return out;
}

// Booleans are not listed, so a true or false value counts neither as a number nor as text.
bool isNumberType(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A finite number, or a text that reads entirely as a decimal number.
std::optional<double> numberValue(const QVariant& value)
{
    if (isNumberType(value)) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = value.toString().trimmed();
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    // A text can fit the pattern and still overflow, as "1e999" does; the checks on `ok` and
    // finiteness drop it.
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A non-blank text, or a number written in decimals.
std::optional<QString> textValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (!isNumberType(value)) {
        return std::nullopt;
    }
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
        // Whole doubles are written as integers, so 42.0 gives "42". The bound stays just below
        // 2^53 (about 9.007e15), up to which a double holds every whole number exactly.
        if (number == std::trunc(number) && std::abs(number) < 9.0e15) {
            return QString::number(static_cast<qint64>(number));
        }
        // 17 significant digits are enough to tell any two doubles apart.
        return QString::number(number, 'g', 17);
    }
    // Read as unsigned, since values above the signed 64-bit maximum would not survive toLongLong.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    default:
        return QString::number(value.toLongLong());
    }
}

// The order of `keys` is the priority. A key that is present but blank or of an unusable kind does
// not end the search; the next one is tried.
std::optional<QString> firstText(const QHash<QString, QVariant>& info, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = info.constFind(QString::fromLatin1(key).toLower());
        if (it == info.constEnd()) {
            continue;
        }
        if (std::optional<QString> text = textValue(*it)) {
            return text;
        }
    }
    return std::nullopt;
}

// The first value that parses ends the search even when it is zero or negative: -3 under the first
// key gives 0 and the later keys are not read.
double firstNumber(const QHash<QString, QVariant>& info, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto it = info.constFind(QString::fromLatin1(key).toLower());
        if (it == info.constEnd()) {
            continue;
        }
        if (std::optional<double> number = numberValue(*it)) {
            return *number > 0 ? *number : 0;
        }
    }
    return 0;
}

bool playingText(const QString& state)
{
    return state == QLatin1String("playing");
}

// NaN, infinities and negatives all become 0, so the comparisons below work on ordinary numbers.
double notNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

// The display near the end of a playing track longer than 15 s.
bool nearDisplayEnd(const PlayerState& display, double fromEnd, double fraction)
{
    // The later of the two thresholds counts. With 2.2 and 0.9, a 200 s track is near its end from
    // 197.8 s (not 180), while a 20 s track is from 18 s (not 17.8).
    const double duration = display.duration;
    return playingText(display.state) && duration > 15
        && notNegative(display.position) >= std::max(duration - fromEnd, duration * fraction);
}

// A sync with an expected state is not a track change and so never counts here, however young it
// is.
bool skipSyncYoungerThan(const SyncFacts& sync, double seconds, double now)
{
    return sync.syncing && !sync.expectedState && now - sync.syncStartedAt < seconds;
}

// An empty title matches nothing, but an artist missing on either side is no contradiction, so the
// titles alone then decide.
bool sameCleanedSong(const QString& titleA, const QString& artistA, const QString& titleB, const QString& artistB)
{
    const QString a = normalisedTitle(titleA);
    if (a.isEmpty() || a != normalisedTitle(titleB)) {
        return false;
    }
    const QString x = normalisedArtist(artistA);
    const QString y = normalisedArtist(artistB);
    return x.isEmpty() || y.isEmpty() || x == y;
}

} // namespace

std::optional<MusicNowPlaying> musicSnapshotFromPlayerInfo(const std::optional<QVariantMap>& userInfo,
                                                           RepeatModeState current)
{
    if (!userInfo || userInfo->isEmpty()) {
        return std::nullopt;
    }
    const QHash<QString, QVariant> info = caselessKeys(*userInfo);
    MusicNowPlaying reading;
    const QString state = firstText(info, {"Player State", "State"}).value_or(QString()).toLower();
    // A missing or unfamiliar state also becomes "stopped".
    reading.state = state == QLatin1String("playing") || state == QLatin1String("paused") ? state
                                                                                          : QStringLiteral("stopped");
    reading.title = firstText(info, {"Name", "Track Name", "Title"}).value_or(QString());
    reading.artist = firstText(info, {"Artist"}).value_or(QString());
    reading.album = firstText(info, {"Album"}).value_or(QString());
    reading.persistentID = Normalizer::normalizeMusicPersistentID(
        firstText(info, {"PersistentID", "Persistent ID", "PersistentId"}).value_or(QString()));
    // The fallback IDs are consulted only when the persistent ID is empty after normalising.
    if (reading.persistentID.isEmpty()) {
        reading.persistentID = Normalizer::normalizeMusicPersistentID(
            firstText(info, {"Database ID", "DatabaseID", "Track ID", "TrackID"}).value_or(QString()));
    }
    reading.position = firstNumber(info, {"Player Position", "Elapsed Time", "Position"});
    double duration = firstNumber(info, {"Total Time", "Duration", "Total Duration"});
    // Values above 1000 are taken as milliseconds: 215000 becomes 215, while 240 stays 240
    // seconds.
    if (duration > 1000) {
        duration /= 1000;
    }
    reading.duration = duration;
    const std::optional<QString> repeat = firstText(info, {"Song Repeat", "Repeat", "Repeat Mode"});
    reading.repeatMode = toString(repeat ? MusicIdentityPolicy::normalizedRepeatMode(repeat) : current);
    if (reading.state == QLatin1String("stopped") && reading.title.isEmpty() && reading.artist.isEmpty()
        && reading.album.isEmpty() && reading.persistentID.isEmpty()) {
        return std::nullopt;
    }
    return reading;
}

bool isStalePlayerInfo(const MusicNowPlaying& reading, const PlayerState& display, const SyncFacts& sync, double now)
{
    if (!sync.selected && !sync.syncing) {
        return false;
    }
    if (sync.acceptReadingsUntil > now) {
        return false;
    }
    // Only titles are compared; a differing artist does not make the reading fresh.
    const QString title = normalisedTitle(reading.title);
    if (title.isEmpty() || title != normalisedTitle(display.track)) {
        return false;
    }
    if (!reading.persistentID.trimmed().isEmpty()) {
        return false;
    }
    // With a skip started at 100.0, a reading at 101.5 that still names the displayed title is
    // stale.
    if (skipSyncYoungerThan(sync, 2.0, now)) {
        return true;
    }
    // At the wrap, a playing reading at 0.4 s is stale while the display stands at 198.5 of 200 s,
    // past the 197.8 s threshold.
    return playingText(reading.state) && nearDisplayEnd(display, 2.2, 0.9) && reading.position <= 2.2;
}

double resolvedDisplayPosition(double incoming, const QString& mappedState, const QString& persistentID,
                               const QString& title, const QString& artist, const PlayerState& display)
{
    const double position = notNegative(incoming);
    if (position > 0.08) {
        return position;
    }
    const double shown = notNegative(display.position);
    // Within the first second a drop to zero is barely visible, so the reported value is shown.
    if (shown <= 1) {
        return position;
    }
    const QString id = persistentID.trimmed();
    const QString shownID = MusicSyncPolicy::displayMusicID(display);
    const bool sameID = !id.isEmpty() && !shownID.isEmpty() && id == shownID;
    const bool sameSong = sameCleanedSong(title, artist, display.track, display.artist);
    // An idle reading that names nothing cannot point to another track, so the shown position
    // stays.
    const bool identityKnown = !title.trimmed().isEmpty() || !artist.trimmed().isEmpty() || !id.isEmpty();
    if (mappedState == QLatin1String("idle")) {
        if (sameID || sameSong || !identityKnown) {
            return shown;
        }
    }
    const double duration = display.duration;
    // For a 200 s track the wrap zone starts at 198.4 s: a reported 0 is shown when the display is
    // at 199, but at 90 the display keeps 90.
    const bool realWrap = mappedState == QLatin1String("playing") && duration > 12
        && shown >= std::max(duration - 1.6, duration * 0.92);
    if (realWrap || (!sameID && !sameSong)) {
        return position;
    }
    return shown;
}

std::optional<MusicNowPlaying> preferredRecentPlayerInfo(const std::optional<RecentPlayerInfo>& recent,
                                                         const MusicNowPlaying& polled, const PlayerState& display,
                                                         const SyncFacts& sync, double now)
{
    if (!sync.selected || !recent || now - recent->at > 1.8
        || !MusicIdentityPolicy::musicSnapshotHasMetadata(recent->reading)) {
        return std::nullopt;
    }
    const MusicNowPlaying& info = recent->reading;
    const QString identity = MusicIdentityPolicy::musicSnapshotIdentity(info);
    if (!identity.isEmpty() && identity == MusicIdentityPolicy::musicSnapshotIdentity(polled)) {
        return std::nullopt;
    }
    const QString infoID = info.persistentID.trimmed().toLower();
    const QString polledID = polled.persistentID.trimmed().toLower();
    // This precedes the override window, so a poll with an ID beats a notification without one
    // even inside it.
    if (infoID.isEmpty() && !polledID.isEmpty()) {
        return std::nullopt;
    }
    // The window cannot outlast the 1.8 s age limit checked at the top.
    if (recent->overrideUntil >= now) {
        return info;
    }
    const bool sameTrack = (!infoID.isEmpty() && infoID == polledID)
        || sameCleanedSong(info.title, info.artist, polled.title, polled.artist);
    if (sameTrack || MusicSyncPolicy::matchesDisplayTrack(info, display)) {
        return std::nullopt;
    }
    if (!MusicIdentityPolicy::musicSnapshotHasMetadata(polled)) {
        return info;
    }
    // The poll still names the displayed track and the notification another one; one further sign
    // that the poll lags is needed. A poll naming some third track wins.
    if (MusicSyncPolicy::matchesDisplayTrack(polled, display)) {
        const bool nearEnd = nearDisplayEnd(display, 2.5, 0.9);
        const bool idOnlyInInfo = !infoID.isEmpty() && polledID.isEmpty();
        const bool bothAtStart = info.position <= 2.8 && polled.position <= 2.8;
        if (nearEnd || skipSyncYoungerThan(sync, 2.2, now) || idOnlyInInfo || bothAtStart) {
            return info;
        }
    }
    return std::nullopt;
}

std::optional<PlayerState> fastPathState(const MusicNowPlaying& reading, const PlayerState& display, bool syncing,
                                         qint64 nowMs)
{
    const QString title = reading.title.trimmed();
    const QString artist = reading.artist.trimmed();
    const QString album = reading.album.trimmed();
    if (title.isEmpty() && artist.isEmpty() && album.isEmpty()) {
        return std::nullopt;
    }
    // A "stopped" reading leaves the displayed state unchanged.
    const QString state = reading.state == QLatin1String("playing") || reading.state == QLatin1String("paused")
        ? reading.state
        : display.state;
    const QString id = Normalizer::normalizeMusicPersistentID(reading.persistentID);
    // The key is built from the reading's own fields, before gaps are filled from the display, and
    // is compared with the one stored in `refreshURL`. An empty key neither counts as a change nor
    // replaces it.
    const QString key = MusicIdentityPolicy::musicTrackKey(id, title, artist, album, reading.duration);
    const bool trackChanged = !key.isEmpty() && key != display.refreshURL.trimmed();

    PlayerState out = display;
    if (!title.isEmpty()) {
        out.track = title;
    }
    if (!artist.isEmpty()) {
        out.artist = artist;
    }
    if (!album.isEmpty()) {
        out.album = album;
    }
    out.state = state;
    // Passes the merged title and artist, so a reading lacking them is treated as the displayed
    // song, but compares with the untouched `display`, because `out` already holds the new values.
    out.position = resolvedDisplayPosition(reading.position, state, id, out.track, out.artist, display);
    if (reading.duration > 0) {
        out.duration = reading.duration;
    }
    if (!key.isEmpty()) {
        out.refreshURL = key;
    }
    if (!id.isEmpty()) {
        out.url = QStringLiteral("music:") + id;
    }
    // The flag is only raised here; without a track change the display's value carries over.
    if (trackChanged) {
        out.metaLoading = true;
    }
    out.pending = syncing;
    out.updated = nowMs;
    return out;
}

} // namespace larkspin::MusicSnapshotPolicy
