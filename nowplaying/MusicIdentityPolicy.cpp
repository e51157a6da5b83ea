/*
 * Builds comparison keys for Music tracks and readings, and maps repeat-mode texts to a state.
 * Each key function tries the persistent ID first and falls back to normalised metadata, so a
 * track read once with its ID and once without gets two different keys. Titles are cleaned before
 * they are normalised, and nothing is stored between calls.
 */
#include "nowplaying/MusicIdentityPolicy.h"

#include "core/Normalizer.h"
#include "core/Text.h"
#include "titles/TitleCleaner.h"
#include "sources/music/MusicNowPlaying.h"

#include <QStringList>

#include <cmath>

namespace larkspin::MusicIdentityPolicy {

namespace {

// Trimmed, lower-cased and composed, so that texts that read the same give
// the same key.
QString keyPart(const QString& text)
{
    // Composition makes an "é" stored as one character equal to an "e" followed by a combining
    // accent, which would otherwise give two keys for one name.
    return Text::nfc(text.trimmed().toLower());
}

QString cleanedTitleKey(const QString& title)
{
    return keyPart(TitleCleaner::clean(title));
}

QString idKey(const QString& persistentID)
{
    const QString id = persistentID.trimmed().toLower();
    // " AB12 " becomes "music:ab12". A blank ID gives an empty string, which the callers take as
    // the signal to fall back to metadata.
    return id.isEmpty() ? QString() : QStringLiteral("music:") + id;
}

// Whole seconds, halves away from zero; 0 for anything not above 0 or not
// finite. Formatted from the rounded double so that no huge value goes
// through an integer conversion.
QString wholeSecondsText(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0) {
        return QStringLiteral("0");
    }
    // 215.5 gives "216", and 0.4 gives "0", the same as an unknown duration.
    return QString::number(std::round(seconds), 'f', 0);
}

QString metaKey(const QStringList& parts)
{
    // The order of the parts is part of the key, and an empty part keeps its separator, so a
    // missing album still hashes as "artist|title|".
    return QStringLiteral("meta:") + Normalizer::stableHash(parts.join(QLatin1Char('|')));
}

} // namespace

QString musicSelectionKey(const QString& persistentID, const QString& title, const QString& artist,
                          const QString& album)
{
    if (QString key = idKey(persistentID); !key.isEmpty()) {
        return key;
    }
    const QString cleaned = cleanedTitleKey(title);
    if (cleaned.isEmpty()) {
        return {};
    }
    return metaKey({keyPart(artist), cleaned, keyPart(album)});
}

QString musicTrackKey(const QString& persistentID, const QString& title, const QString& artist, const QString& album,
                      double duration)
{
    if (QString key = idKey(persistentID); !key.isEmpty()) {
        return key;
    }
    // Blank metadata is not turned away here: with nothing known the hashed text is "|||0", so the
    // caller still gets a key.
    return metaKey({keyPart(artist), cleanedTitleKey(title), keyPart(album), wholeSecondsText(duration)});
}

QString musicSnapshotIdentity(const MusicNowPlaying& reading)
{
    if (QString key = idKey(reading.persistentID); !key.isEmpty()) {
        return key;
    }
    const QString title = cleanedTitleKey(reading.title);
    const QString artist = keyPart(reading.artist);
    const QString album = keyPart(reading.album);
    if (title.isEmpty() && artist.isEmpty() && album.isEmpty()) {
        return {};
    }
    // Title comes first and nothing is hashed, unlike metaKey(), so this identity never equals a
    // selection or track key built from metadata and must not be compared with one.
    return QStringLiteral("meta:") + title + QLatin1Char('|') + artist + QLatin1Char('|') + album;
}

bool musicSnapshotHasMetadata(const MusicNowPlaying& reading)
{
    for (const QString* field : {&reading.title, &reading.artist, &reading.album, &reading.persistentID}) {
        if (!field->trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

bool sameSong(const QString& a, const QString& b)
{
    const QString first = cleanedTitleKey(a);
    // The emptiness test keeps two untitled tracks from counting as the same song.
    return !first.isEmpty() && first == cleanedTitleKey(b);
}

RepeatModeState normalizedRepeatMode(const std::optional<QString>& text)
{
    // An absent text becomes an empty one, matches no test below and ends as off. Digits must be
    // the whole text, while the four-letter codes may sit inside a longer one.
    const QString t = text.value_or(QString()).trimmed().toLower();
    // Digits and four-letter AppleScript codes first: "krpa" must not fall
    // through to the word tests, and "one" is tried before "all".
    if (t == u"2" || t.contains(u"krpa")) {
        return RepeatModeState::all;
    }
    if (t == u"1" || t.contains(u"krp1")) {
        return RepeatModeState::one;
    }
    if (t == u"0" || t.contains(u"krp0")) {
        return RepeatModeState::off;
    }
    if (t.contains(u"one")) {
        return RepeatModeState::one;
    }
    // "on" and "true" are compared whole because they name no particular mode; they count as
    // repeating all.
    if (t.contains(u"all") || t == u"on" || t == u"true") {
        return RepeatModeState::all;
    }
    return RepeatModeState::off;
}

std::optional<QString> optionalTrimmed(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace larkspin::MusicIdentityPolicy
