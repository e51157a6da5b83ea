#include "core/Normalizer.h"

#include "core/HostPolicy.h"

#include <QUrl>

#include <cstdint>

namespace larkspin::Normalizer {

namespace {

constexpr QStringView kMusicPrefix = u"music:";
constexpr QStringView kShortLinkDomain = u"youtu.be";
constexpr QStringView kMainDomain = u"youtube.com";

bool isAsciiHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// "^[A-Fa-f0-9]{16}$" on a text that carries no trailing line break.
bool isSixteenHexDigits(QStringView s)
{
    if (s.size() != 16) {
        return false;
    }
    for (QChar c : s) {
        if (!isAsciiHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// "^[A-Za-z0-9_-]{11}$" on a trimmed text.
bool isBareVideoID(QStringView s)
{
    if (s.size() != 11) {
        return false;
    }
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// A decimal number in the range of either a signed or an unsigned 64-bit
// integer, as its 64-bit two's-complement bit pattern: an optional sign, then
// ASCII digits only.
std::optional<std::uint64_t> parseDecimalBits(QStringView s)
{
    bool negative = false;
    qsizetype i = 0;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i == s.size()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < '0' || u > '9') {
            return std::nullopt;
        }
        const std::uint64_t digit = u - '0';
        if (magnitude > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude > (std::uint64_t{1} << 63)) {
            return std::nullopt;
        }
        return std::uint64_t{0} - magnitude;
    }
    return magnitude;
}

QString hex16(std::uint64_t value)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString out(16, Qt::Uninitialized);
    QChar* p = out.data();
    for (int i = 15; i >= 0; --i) {
        p[i] = QChar(digits[value & 0xF]);
        value >>= 4;
    }
    return out;
}

// The prefix test compares lower-cased characters, so only letters whose
// lower case is the prefix letter count ("MUSIC:", "Music:").
bool startsWithMusicPrefixIgnoringCase(QStringView text)
{
    if (text.size() < kMusicPrefix.size()) {
        return false;
    }
    for (qsizetype i = 0; i < kMusicPrefix.size(); ++i) {
        if (text[i].toLower() != kMusicPrefix[i]) {
            return false;
        }
    }
    return true;
}

QString normalizeBody(QString text)
{
    text = text.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (isSixteenHexDigits(text)) {
        return text.toLower();
    }
    if (const auto bits = parseDecimalBits(text)) {
        return hex16(*bits);
    }
    return text.toLower();
}

// Value of the first query item named exactly "v": nothing when absent or
// written without "=", the empty text for "v=".
std::optional<QString> firstVQueryValue(const QUrl& url)
{
    if (!url.hasQuery()) {
        return std::nullopt;
    }
    const QString query = url.query(QUrl::FullyEncoded);
    for (QStringView item : QStringView(query).split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        const QStringView name = eq < 0 ? item : item.first(eq);
        if (QUrl::fromPercentEncoding(name.toUtf8()) != u"v") {
            continue;
        }
        if (eq < 0) {
            return std::nullopt;
        }
        return QUrl::fromPercentEncoding(item.sliced(eq + 1).toUtf8());
    }
    return std::nullopt;
}

} // namespace

QString normalizeMusicPersistentID(const QString& raw)
{
    QString text = raw.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (startsWithMusicPrefixIgnoringCase(text)) {
        text.remove(0, kMusicPrefix.size());
    }
    return normalizeBody(std::move(text));
}

std::optional<QString> extractMusicID(const QString& raw)
{
    const QString text = raw.trimmed();
    if (!text.startsWith(kMusicPrefix)) {
        return std::nullopt;
    }
    QString id = normalizeBody(text.sliced(kMusicPrefix.size()));
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return id;
}

QString appleScriptMusicPersistentID(const QString& raw)
{
    const QString id = normalizeMusicPersistentID(raw);
    return isSixteenHexDigits(id) ? id.toUpper() : id;
}

std::optional<QString> extractVideoID(const QString& raw)
{
    const QString text = raw.trimmed();
    if (isBareVideoID(text)) {
        return text;
    }
    // Every address answered below names one of the two hosts, and both
    // hold "youtu": anything else is not worth parsing. A percent sign may
    // spell the host in escapes, so such a text is parsed all the same.
    if (!text.contains(u"youtu", Qt::CaseInsensitive) && !text.contains(u'%')) {
        return std::nullopt;
    }
    const QUrl url(text);
    if (!url.isValid()) {
        return std::nullopt;
    }
    const QString host = url.host().toLower();
    if (host.isEmpty()) {
        return std::nullopt;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    // Domains are matched as whole labels: a host that merely contains the
    // name ("youtube.com.example.net") is someone else's site.
    if (HostPolicy::isHostInDomain(host, kShortLinkDomain)) {
        QStringView id(path);
        while (id.startsWith(u'/')) {
            id = id.sliced(1);
        }
        while (id.endsWith(u'/')) {
            id.chop(1);
        }
        if (!id.isEmpty()) {
            return id.toString();
        }
    }
    if (!HostPolicy::isHostInDomain(host, kMainDomain)) {
        return std::nullopt;
    }
    if (path.contains(u"/watch")) {
        if (auto v = firstVQueryValue(url)) {
            return v;
        }
    }
    if (path.contains(u"/shorts/") || path.contains(u"/embed/")) {
        const auto pieces = QStringView(path).split(u'/', Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) {
            return pieces.last().toString();
        }
    }
    return std::nullopt;
}

QString stableHash(QStringView text)
{
    std::uint64_t h = 0x14650fb0739d0383ULL;
    const auto feed = [&h](std::uint32_t byte) {
        h ^= byte;
        h *= 0x100000001b3ULL;
    };
    // UTF-8 encoded on the fly so a key costs no allocation; a lone surrogate
    // is taken as U+FFFD, as any UTF-8 encoder would write it.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        std::uint32_t cp = text[i].unicode();
        if (cp < 0x80) {
            feed(cp);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            feed(0xC0 | (cp >> 6));
            feed(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            feed(0xE0 | (cp >> 12));
            feed(0x80 | ((cp >> 6) & 0x3F));
            feed(0x80 | (cp & 0x3F));
        } else {
            feed(0xF0 | (cp >> 18));
            feed(0x80 | ((cp >> 12) & 0x3F));
            feed(0x80 | ((cp >> 6) & 0x3F));
            feed(0x80 | (cp & 0x3F));
        }
    }
    return hex16(h);
}

} // namespace larkspin::Normalizer
