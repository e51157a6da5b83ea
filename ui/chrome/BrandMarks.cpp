/*
 * Finds the two source logos in a folder and hands out addresses QML can load. Each is looked up
 * on the first request, and the answer, found or not, is kept in its optional.
 */
#include "ui/chrome/BrandMarks.h"

#include "logging/LogService.h"

#include <QDir>
#include <QImage>
#include <QUrl>

namespace larkspin {

BrandMarks::BrandMarks(LogFunction log, QString folder, QObject* parent)
    : QObject(parent), log_(std::move(log)), folder_(std::move(folder))
{
}

BrandMarks& BrandMarks::shared()
{
    static BrandMarks marks(
        [](const QString& message, const QString& category) { LogService::shared().log(message, category); },
        QStringLiteral(":/brand"));
    return marks;
}

QString BrandMarks::spotifyMark() const
{
    if (!spotify_) {
        // A failed load stores an empty string, not an empty optional, so it is neither tried nor
        // logged again.
        spotify_ = load(spotifyFile, QStringLiteral("spotify"), QStringLiteral("spotify-bridge"));
    }
    return *spotify_;
}

QString BrandMarks::youtubeMark() const
{
    if (!youtube_) {
        youtube_ = load(youtubeFile, QStringLiteral("youtube"), QStringLiteral("youtube"));
    }
    return *youtube_;
}

QString BrandMarks::load(const char* file, const QString& name, const QString& category) const
{
    const QString path = QDir(folder_).filePath(QString::fromLatin1(file));
    // The image is decoded only to prove that it loads; the views get the address.
    const QImage image(path);
    if (image.isNull() || image.width() <= 0) {
        log_(name + QStringLiteral(" brand mark failed to load from bundle — falling back to symbol"), category);
        return {};
    }
    // A resource path such as ":/brand/a.png" becomes "qrc:/brand/a.png"; a disk path becomes a
    // file URL.
    return path.startsWith(QLatin1Char(':')) ? QStringLiteral("qrc") + path : QUrl::fromLocalFile(path).toString();
}

} // namespace larkspin
