#include "core/CachePaths.h"

#include "core/AppConfig.h"
#include "core/StoredDocument.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

namespace larkspin::CachePaths {

QStringList subfolderNames()
{
    return {QStringLiteral("art"),           QStringLiteral("meta"),
            QStringLiteral("music-art"),     QStringLiteral("navidrome-art"),
            QStringLiteral("localfiles-art"), QStringLiteral("playlists")};
}

QStringList cacheDirectories()
{
    const QString base = AppConfig::cacheDir();
    QStringList folders;
    for (const QString& name : subfolderNames()) {
        folders << base + QLatin1Char('/') + name;
    }
    return folders;
}

void ensureCacheDirectories()
{
    for (const QString& folder : cacheDirectories()) {
        // A failure leaves the writer of that folder to fail later.
        (void)StoredDocument::makeFolder(folder);
    }
}

bool isUsableCachedFile(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    struct stat info {};
    // lstat: a symbolic link is not a cached file, even when it points at one.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISREG(info.st_mode) && info.st_size > 0;
}

namespace {

// Characters a strict URL parser keeps as they are in a path: with only these
// after "file:///", the local path is the text itself and no parse is needed.
// Percent escapes, queries, fragments and anything else take the full parser.
bool isVerbatimPathCharacter(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
        return true;
    }
    switch (c) {
    case u'/': case u'-': case u'.': case u'_': case u'~': case u'!': case u'$':
    case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
    case u';': case u'=': case u':': case u'@':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> localArtworkPath(const QString& reference)
{
    const QString text = reference.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (text.startsWith(QLatin1String("file://"), Qt::CaseSensitive)) {
        constexpr qsizetype schemeLength = 7; // "file://"
        if (text.size() > schemeLength && text[schemeLength] == QLatin1Char('/')) {
            const auto path = QStringView(text).mid(schemeLength);
            if (std::all_of(path.begin(), path.end(),
                            [](QChar c) { return isVerbatimPathCharacter(c.unicode()); })) {
                return path.toString();
            }
        }
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) {
            return QString();
        }
        return url.toLocalFile();
    }
    if (text.startsWith(QLatin1Char('/'))) {
        return text;
    }
    return std::nullopt;
}

bool isDeadLocalArtworkReference(const QString& reference)
{
    const auto path = localArtworkPath(reference);
    return path && !isUsableCachedFile(*path);
}

} // namespace larkspin::CachePaths
