#pragma once

#include <QString>
#include <QUrl>

// The two YouTube addresses the library stores make from a video ID: the
// watch page a favourite plays from and the thumbnail shown without artwork.
namespace larkspin::YouTubeAddress {

inline constexpr QLatin1String watchPrefix("https://www.youtube.com/watch?v=");

inline QString watchURL(const QString& videoID)
{
    return watchPrefix + QString::fromLatin1(QUrl::toPercentEncoding(videoID));
}

inline QString thumbnailURL(const QString& videoID)
{
    return QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(videoID)));
}

} // namespace larkspin::YouTubeAddress
