/*
 * Turns the settings text of two desktop families into a local picture path without touching files
 * or processes. For GNOME, printedString() undoes the printed quoting and localPath() checks the
 * URI inside. For Plasma, configGroups() parses a file into groups, screenNumber() finds the
 * number of a connector, and agreed() settles between the containments that remain. The parsers
 * give nothing for malformed input rather than a partial result.
 */
#include "platform/linux/DesktopPicturePolicy.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace larkspin::DesktopPicturePolicy {

namespace {

std::optional<QString> utf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the input count as an error instead of
    // being held for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts when its result is assigned to the string, so hasError() has to be asked
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::optional<char32_t> hexCode(QStringView digits)
{
    bool ok = false;
    const uint code = digits.toUInt(&ok, 16);
    // Refuses NUL, numbers past the last code point 10FFFF, and D800 to DFFF, which are surrogate
    // halves and no characters by themselves.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(code);
}

// One group of a Plasma configuration file: its name's parts
// ("[Containments][1][Wallpaper]" is three) and its entries.
using Groups = QMap<QStringList, QHash<QString, QString>>;

// Plasma's value escapes: \s \t \n \r \\ and \xNN.
std::optional<QString> unescapedValue(QStringView raw)
{
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\')) {
            value += raw[i];
            continue;
        }
        if (++i == raw.size()) {
            return std::nullopt;
        }
        switch (raw[i].unicode()) {
        case 's': value += QLatin1Char(' '); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case '\\': value += QLatin1Char('\\'); break;
        case ';': value += QLatin1Char(';'); break;
        case ',': value += QLatin1Char(','); break;
        case 'x': {
            // i stands on the x, so the digits are at i + 1 and i + 2. In "\x41" the size is 4 and
            // i is 1; index 3 still exists and the result is "A".
            const auto code = i + 2 < raw.size() ? hexCode(raw.mid(i + 1, 2)) : std::nullopt;
            if (!code) {
                return std::nullopt;
            }
            value += QChar(static_cast<char16_t>(*code));
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return value;
}

// "[a][b][c]" as its parts; a part beginning with "$" is a flag ("[$i]").
std::optional<QStringList> groupName(QStringView line)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < line.size()) {
        // Text between or after the brackets makes the header invalid.
        if (line[i] != QLatin1Char('[')) {
            return std::nullopt;
        }
        const qsizetype close = line.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            return std::nullopt;
        }
        const QStringView part = line.mid(i + 1, close - i - 1);
        if (!part.startsWith(QLatin1Char('$'))) {
            parts << part.toString();
        }
        i = close + 1;
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<Groups> configGroups(const QByteArray& bytes)
{
    const auto text = utf8(bytes);
    if (!text) {
        return std::nullopt;
    }
    Groups groups;
    // Entries before the first header go into a group with an empty name.
    QStringList current;
    for (const QStringView rawLine : QStringView(*text).split(QLatin1Char('\n'))) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            const auto name = groupName(line);
            if (!name) {
                return std::nullopt;
            }
            current = *name;
            // The access alone creates the group, so a header without entries is still in the map,
            // where kdePicture() looks for containments.
            groups[current];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Covers both a missing "=" (-1) and one with no key before it (0).
        if (equals <= 0) {
            return std::nullopt;
        }
        QStringView key = line.first(equals).trimmed();
        // "Image[$e]" carries flags, "Name[de]" a language: only the plain
        // entry is read.
        const qsizetype bracket = key.indexOf(QLatin1Char('['));
        if (bracket == 0) {
            return std::nullopt;
        }
        const bool flagsOnly = bracket > 0 && key.mid(bracket).startsWith(QLatin1String("[$"));
        // Skipped before its value is unescaped, so a bad escape in a translation does not refuse
        // the file.
        if (bracket > 0 && !flagsOnly) {
            continue;
        }
        if (bracket > 0) {
            key = key.first(bracket).trimmed();
        }
        const auto value = unescapedValue(line.mid(equals + 1).trimmed());
        if (!value) {
            return std::nullopt;
        }
        // A repeated key takes the later value.
        groups[current].insert(key.toString(), *value);
    }
    return groups;
}

std::optional<int> screenNumber(const QByteArray& plasmashellrc, const QString& screenName)
{
    const auto groups = configGroups(plasmashellrc);
    if (!groups || screenName.isEmpty()) {
        return std::nullopt;
    }
    // The group maps numbers to connector names: "1=HDMI-1" makes the answer for "HDMI-1" 1. Keys
    // that are not numbers are passed over.
    const auto connectors = groups->value({QStringLiteral("ScreenConnectors")});
    for (auto it = connectors.cbegin(); it != connectors.cend(); ++it) {
        bool ok = false;
        const int number = it.key().toInt(&ok);
        if (ok && it.value() == screenName) {
            return number;
        }
    }
    return std::nullopt;
}

// The one picture all of these name, or none when they are none or differ.
std::optional<QString> agreed(const QList<std::optional<QString>>& pictures)
{
    if (pictures.isEmpty() || !pictures.first()) {
        return std::nullopt;
    }
    for (const auto& picture : pictures) {
        // An empty optional differs from a set one, so a single desktop without a picture prevents
        // agreement.
        if (picture != pictures.first()) {
            return std::nullopt;
        }
    }
    return pictures.first();
}

} // namespace

Desktop desktop(const QString& xdgCurrentDesktop)
{
    for (const QString& entry : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        // Whole names are compared: "GNOME-Classic:GNOME" is decided by its second entry.
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0) {
            return Desktop::gnome;
        }
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) {
            return Desktop::kde;
        }
    }
    return Desktop::unknown;
}

std::optional<QString> printedString(const QByteArray& output)
{
    const auto decoded = utf8(output);
    if (!decoded) {
        return std::nullopt;
    }
    const QString text = decoded->trimmed();
    // A lone quote would otherwise pass as both the opening and the closing one. Two quotes with
    // nothing between give an empty string.
    if (text.size() < 2) {
        return std::nullopt;
    }
    const QChar quote = text.front();
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote) {
        return std::nullopt;
    }
    QString value;
    // Index of the closing quote, which the loop and the escapes in it must not consume.
    const qsizetype end = text.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text[i];
        if (c == quote) {
            return std::nullopt; // ends before the end of the output
        }
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
        // The backslash escapes the final quote, so the string is never closed.
        if (++i == end) {
            return std::nullopt;
        }
        const char16_t escaped = text[i].unicode();
        switch (escaped) {
        case '\\':
        case '\'':
        case '"': value += QChar(escaped); break;
        case 'a': value += QLatin1Char('\a'); break;
        case 'b': value += QLatin1Char('\b'); break;
        case 'f': value += QLatin1Char('\f'); break;
        case 'n': value += QLatin1Char('\n'); break;
        case 'r': value += QLatin1Char('\r'); break;
        case 't': value += QLatin1Char('\t'); break;
        case 'v': value += QLatin1Char('\v'); break;
        case 'u':
        case 'U': {
            const qsizetype digits = escaped == 'u' ? 4 : 8;
            const auto code = i + digits < end ? hexCode(QStringView(text).mid(i + 1, digits)) : std::nullopt;
            if (!code) {
                return std::nullopt;
            }
            // Code points above FFFF become two QChars here, which a plain cast could not produce.
            value += QString::fromUcs4(&*code, 1);
            i += digits;
            break;
        }
        default: return std::nullopt;
        }
    }
    return value;
}

std::optional<QString> localPath(const QString& uriOrPath, bool plainPaths)
{
    if (uriOrPath.isEmpty() || uriOrPath.contains(QChar(0))) {
        return std::nullopt;
    }
    QString path;
    if (plainPaths && uriOrPath.startsWith(QLatin1Char('/'))) {
        path = uriOrPath;
    } else {
        const QUrl url(uriOrPath, QUrl::StrictMode);
        const QString host = url.host();
        if (!url.isValid() || url.scheme() != QLatin1String("file") || url.hasQuery() || url.hasFragment()
            || !(host.isEmpty() || host == QLatin1String("localhost"))) {
            return std::nullopt;
        }
        // toLocalFile() would put a host in front as "//localhost/a.png"; without the authority
        // the path is "/a.png".
        path = url.adjusted(QUrl::RemoveAuthority).toLocalFile();
    }
    // Tests for NUL again because "%00" turns into one only when the URI is decoded.
    if (path.contains(QChar(0)) || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    // Resolves "." and ".." by text alone, so equal paths in different spellings compare equal in
    // agreed().
    return QDir::cleanPath(path);
}

bool prefersDark(const QByteArray& colorSchemeOutput)
{
    // Unreadable output is an empty optional, which equals no string, so the answer is false.
    return printedString(colorSchemeOutput) == QLatin1String("prefer-dark");
}

std::optional<QString> gnomePicture(const QByteArray& pictureUriOutput)
{
    const auto uri = printedString(pictureUriOutput);
    return uri ? localPath(*uri, false) : std::nullopt;
}

std::optional<QString> kdePicture(const QByteArray& appletsrc, const QByteArray& plasmashellrc,
                                  const QString& screenName)
{
    const auto groups = configGroups(appletsrc);
    if (!groups) {
        return std::nullopt;
    }
    const QString containments = QStringLiteral("Containments");
    const QString imagePlugin = QStringLiteral("org.kde.image");
    // Each desktop containment's picture (none for another wallpaper kind),
    // by its screen number.
    QList<std::pair<int, std::optional<QString>>> desktops;
    for (auto it = groups->cbegin(); it != groups->cend(); ++it) {
        const QStringList& name = it.key();
        // Two parts are the containment itself; its wallpaper settings are in longer names.
        if (name.size() != 2 || name[0] != containments) {
            continue;
        }
        const auto wallpaper = groups->constFind(
            {containments, name[1], QStringLiteral("Wallpaper"), imagePlugin, QStringLiteral("General")});
        const bool hasImage = wallpaper != groups->cend() && wallpaper->contains(QStringLiteral("Image"));
        if (!it->contains(QStringLiteral("wallpaperplugin")) && !hasImage) {
            continue; // a panel: no wallpaper
        }
        bool ok = false;
        // A missing or unreadable lastScreen becomes -1 below; such a desktop still has its say
        // when the screen's number is unknown.
        const int screen = it->value(QStringLiteral("lastScreen")).toInt(&ok);
        // Without a wallpaperplugin entry the picture plugin is assumed; the test above lets that
        // case through only with an Image entry.
        const bool showsImage = it->value(QStringLiteral("wallpaperplugin"), imagePlugin) == imagePlugin;
        // A desktop with no picture is recorded rather than skipped, so that it counts in
        // agreed(). Image settings left beside another plugin are ignored.
        desktops.append({ok ? screen : -1, showsImage && hasImage
                                               ? localPath(wallpaper->value(QStringLiteral("Image")), true)
                                               : std::nullopt});
    }
    // With "1=HDMI-1", and desktops 0 and 1 showing /a.png and /b.png, "HDMI-1" gives /b.png. An
    // unlisted connector, or a corrupt shell file, lets both in; they differ, so there is no
    // answer.
    const auto number = screenNumber(plasmashellrc, screenName);
    QList<std::optional<QString>> pictures;
    for (const auto& [screen, picture] : std::as_const(desktops)) {
        if (!number || screen == *number) {
            pictures << picture;
        }
    }
    return agreed(pictures);
}

} // namespace larkspin::DesktopPicturePolicy
