/*
 * Compares, repairs and serialises the now-playing record. Numbers from outside go through
 * withFiniteTimes before the state is written, because toJson refuses non-finite times. Reading
 * starts from a default state, overwrites the fields that have a value, and then resets
 * implausible times. The rate counts in equality but is not written, so a state with rate 1.5
 * reads back with 1 and no longer equals the original.
 */
#include "core/PlayerState.h"

#include "core/json/JsonRead.h"
#include "core/Text.h"
#include "core/async/NumberPolicy.h"

#include <QJsonValue>

#include <cmath>

namespace larkspin {

namespace {

// JSON keys, shared by the writer and the reader.
constexpr auto kTrack = u"track";
constexpr auto kArtist = u"artist";
constexpr auto kAlbum = u"album";
constexpr auto kState = u"state";
constexpr auto kArtPath = u"art_path";
constexpr auto kArtURL = u"art_url";
constexpr auto kAppleURL = u"apple_url";
constexpr auto kURL = u"url";
constexpr auto kPosition = u"position";
constexpr auto kDuration = u"duration";
constexpr auto kUpdated = u"updated";
constexpr auto kRefreshURL = u"refresh_url";
constexpr auto kPending = u"pending";
constexpr auto kMetaLoading = u"meta_loading";
constexpr auto kUserVisible = u"user_visible";
constexpr auto kUserHidden = u"user_hidden";
constexpr auto kYtWindowIndex = u"yt_window_index";
constexpr auto kYtTabIndex = u"yt_tab_index";
constexpr auto kYtTabURL = u"yt_tab_url";

// Reads up to the terminating zero, so the constants need no length. Only the writer needs this
// QString; the readers take a view of the same constant.
QString key(const char16_t* k)
{
    return QString::fromUtf16(k);
}

bool textsEqual(const QString& a, const QString& b)
{
    return Text::canonicalEqual(a, b);
}

// Absent and empty are different: no value against an empty text is unequal, while two absent
// values are equal. Once the first test passes, both sides hold a value or neither does, so the
// dereferences are valid.
bool optionalTextsEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || Text::canonicalEqual(*a, *b);
}

// Reads one optional key into a field, leaving the default when it is absent
// or null. Returns the error that fails the record, if any.
template <typename T, typename Reader>
std::optional<Error> readInto(T& field, const QJsonObject& o, const char16_t* k, Reader reader)
{
    // Two layers come back: the outer result holds an error or a reading, and the optional inside
    // is empty when there is nothing to store.
    auto value = reader(o, QStringView(k));
    if (!value) {
        return value.error();
    }
    if (value->has_value()) {
        // The first star opens the result, the second the optional. Where the field is itself
        // optional, as ytTabURL is, the assignment also makes it present.
        field = std::move(**value);
    }
    return std::nullopt;
}

using TextReader = Result<std::optional<QString>> (*)(const QJsonObject&, QStringView);
using FlagReader = Result<std::optional<bool>> (*)(const QJsonObject&, QStringView);
using NumberReader = Result<std::optional<double>> (*)(const QJsonObject&, QStringView);
using IntReader = Result<std::optional<qint64>> (*)(const QJsonObject&, QStringView);

} // namespace

// Differs from a default-built state in metaLoading alone.
PlayerState PlayerState::placeholder()
{
    PlayerState s;
    s.metaLoading = true;
    return s;
}

// Times and rate compare exactly, without tolerance: positions 12.0 and 12.001 make two states
// unequal, and so does a different `updated` alone. A field added to the record must be added here
// by hand.
bool operator==(const PlayerState& a, const PlayerState& b)
{
    return textsEqual(a.track, b.track) && textsEqual(a.artist, b.artist)
        && textsEqual(a.album, b.album) && textsEqual(a.state, b.state)
        && textsEqual(a.artPath, b.artPath) && textsEqual(a.artURL, b.artURL)
        && textsEqual(a.appleURL, b.appleURL) && textsEqual(a.url, b.url)
        && a.position == b.position && a.duration == b.duration && a.updated == b.updated && a.rate == b.rate
        && textsEqual(a.refreshURL, b.refreshURL) && a.pending == b.pending
        && a.metaLoading == b.metaLoading && a.userVisible == b.userVisible
        && a.userHidden == b.userHidden && a.ytWindowIndex == b.ytWindowIndex
        && a.ytTabIndex == b.ytTabIndex && optionalTextsEqual(a.ytTabURL, b.ytTabURL);
}

PlayerState PlayerState::withFiniteTimes() const
{
    PlayerState s = *this;
    if (!std::isfinite(s.position)) {
        s.position = 0;
    }
    if (!std::isfinite(s.duration)) {
        s.duration = 0;
    }
    // Zero, negative, NaN and infinite rates all become 1. The two times above are tested for
    // finiteness only, so a negative one passes unchanged.
    if (!(std::isfinite(s.rate) && s.rate > 0)) {
        s.rate = 1.0;
    }
    return s;
}

Result<QJsonObject> PlayerState::toJson() const
{
    // JSON has no form for NaN or infinity. The rate needs no check here because it is not
    // written.
    if (!std::isfinite(position) || !std::isfinite(duration)) {
        return fail(QStringLiteral("encoding_error"),
                    QStringLiteral("A position or duration that is not a finite number cannot be "
                                   "written as JSON."));
    }
    QJsonObject o;
    o.insert(key(kTrack), track);
    o.insert(key(kArtist), artist);
    o.insert(key(kAlbum), album);
    o.insert(key(kState), state);
    o.insert(key(kArtPath), artPath);
    o.insert(key(kArtURL), artURL);
    o.insert(key(kAppleURL), appleURL);
    o.insert(key(kURL), url);
    o.insert(key(kPosition), position);
    o.insert(key(kDuration), duration);
    o.insert(key(kUpdated), QJsonValue(updated));
    o.insert(key(kRefreshURL), refreshURL);
    o.insert(key(kPending), pending);
    o.insert(key(kMetaLoading), metaLoading);
    o.insert(key(kUserVisible), userVisible);
    o.insert(key(kUserHidden), userHidden);
    // The test is for presence, not value, so index 0 is written. An absent value leaves its key
    // out, and the reader then leaves the field absent too.
    if (ytWindowIndex) {
        o.insert(key(kYtWindowIndex), QJsonValue(*ytWindowIndex));
    }
    if (ytTabIndex) {
        o.insert(key(kYtTabIndex), QJsonValue(*ytTabIndex));
    }
    if (ytTabURL) {
        o.insert(key(kYtTabURL), *ytTabURL);
    }
    return o;
}

Result<PlayerState> PlayerState::fromJson(const QJsonObject& o)
{
    PlayerState s;
    const TextReader text = &JsonRead::text;
    const FlagReader flag = &JsonRead::flag;
    const NumberReader number = &JsonRead::number;
    const IntReader int64 = &JsonRead::int64;

    // Braced initialisers run from left to right, so the errors stand in the order of the keys
    // listed. Every read runs even after one has failed; if both `artist` and `duration` are
    // wrongly typed, the error for `artist` is returned and the partly filled state is dropped.
    const std::optional<Error> errors[] = {
        readInto(s.track, o, kTrack, text),
        readInto(s.artist, o, kArtist, text),
        readInto(s.album, o, kAlbum, text),
        readInto(s.state, o, kState, text),
        readInto(s.artPath, o, kArtPath, text),
        readInto(s.artURL, o, kArtURL, text),
        readInto(s.appleURL, o, kAppleURL, text),
        readInto(s.url, o, kURL, text),
        readInto(s.position, o, kPosition, number),
        readInto(s.duration, o, kDuration, number),
        readInto(s.updated, o, kUpdated, int64),
        readInto(s.refreshURL, o, kRefreshURL, text),
        readInto(s.pending, o, kPending, flag),
        readInto(s.metaLoading, o, kMetaLoading, flag),
        readInto(s.userVisible, o, kUserVisible, flag),
        readInto(s.userHidden, o, kUserHidden, flag),
        readInto(s.ytWindowIndex, o, kYtWindowIndex, int64),
        readInto(s.ytTabIndex, o, kYtTabIndex, int64),
        readInto(s.ytTabURL, o, kYtTabURL, text),
    };
    for (const auto& error : errors) {
        if (error) {
            return tl::unexpected<Error>(*error);
        }
    }
    // A stored number out of range takes the value of a missing one, before
    // anything adds to it or turns it into an integer.
    for (double* seconds : {&s.position, &s.duration}) {
        // Each time is judged alone: an implausible duration becomes 0 while a plausible position
        // beside it is kept.
        if (!NumberPolicy::isPlausibleSeconds(*seconds)) {
            *seconds = 0;
        }
    }
    return s;
}

} // namespace larkspin
