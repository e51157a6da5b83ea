/*
 * Turns song details into the strings that name artwork in the caches. A request key comes from
 * the cleaned title and channel, or from a key the caller prefers, and fileStem then makes it fit
 * for a file name. Image keys use the first non-blank of track ID and video ID, and fall back to
 * artist, title and album. No state is kept and equal input gives equal output, so changing a
 * prefix, a separator or a step cuts off files already stored under the old names.
 */
#include "artwork/ArtworkKeyPolicy.h"

#include "titles/TitleCleaner.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace larkspin::ArtworkKeyPolicy {

QString deterministicHash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString normalizeChannel(const std::optional<QString>& channel)
{
    if (!channel) {
        return {};
    }
    QString text = channel->trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // Removal comes before the collapsing of blanks because it can leave a gap: "Nova Official
    // Band - Topic" becomes "Nova  Band" with two blanks, then "Nova Band".
    for (const auto* noise : {" - Topic", "VEVO", "Official"}) {
        text.remove(QLatin1String(noise), Qt::CaseInsensitive);
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    text.replace(blanks, QStringLiteral(" "));
    return text.trimmed();
}

QString cacheKeyForCleanTitle(const QString& cleanedTitle, const std::optional<QString>& channel,
                              const std::optional<QString>& preferredKey)
{
    // An absent or blank preferred key counts as none; a given one keeps its case, unlike the
    // hashed text.
    const QString preferred = preferredKey.value_or(QString()).trimmed();
    if (!preferred.isEmpty()) {
        return QStringLiteral("v2-") + preferred;
    }
    return QStringLiteral("v2-")
        + deterministicHash(normalizeChannel(channel).toLower() + QLatin1Char('|')
                            + cleanedTitle.toLower());
}

std::optional<QString> cacheKey(const QString& title, const std::optional<QString>& channel,
                                const std::optional<QString>& preferredKey)
{
    const QString cleaned = TitleCleaner::clean(title);
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    return cacheKeyForCleanTitle(cleaned, channel, preferredKey);
}

QString deterministicImageKey(const std::optional<QString>& appleMusicTrackID,
                              const std::optional<QString>& youtubeVideoID, const QString& title,
                              const QString& artist, const std::optional<QString>& album)
{
    const QString appleID = appleMusicTrackID.value_or(QString()).trimmed();
    if (!appleID.isEmpty()) {
        return deterministicHash(QStringLiteral("music:") + appleID.toLower());
    }
    const QString videoID = youtubeVideoID.value_or(QString()).trimmed();
    if (!videoID.isEmpty()) {
        return deterministicHash(QStringLiteral("youtube:") + videoID.toLower());
    }
    // The bars keep the fields apart, so artist "a" with title "bc" differs from artist "ab" with
    // title "c".
    return deterministicHash(QStringLiteral("meta:") + artist.trimmed().toLower()
                             + QLatin1Char('|') + TitleCleaner::clean(title).trimmed().toLower()
                             + QLatin1Char('|') + album.value_or(QString()).trimmed().toLower());
}

QString fileStem(const QString& key)
{
    const auto plain = [&key] {
        if (key.isEmpty() || key.size() > 200 || key.contains(QLatin1String(".."))
            || key.startsWith(QLatin1Char('.'))) {
            return false;
        }
        for (const QChar c : key) {
            const char16_t u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
            if (!ok) {
                return false;
            }
        }
        return true;
    }();
    // A SHA-1 stem is itself plain, so a stem passed in again comes back unchanged; "v2-a/b" is
    // hashed because of its slash.
    return plain ? key : deterministicHash(key);
}

} // namespace larkspin::ArtworkKeyPolicy
