/*
 * Turns the build's address macros into text, decoding them as UTF-8 into a new QString on each
 * call, with no shared state.
 */
#include "app/shell/ProductAddresses.h"

namespace larkspin::ProductAddresses {

QString websiteBase()
{
    return QString::fromUtf8(LARKSPIN_WEBSITE_URL);
}

QString supportEmail()
{
    return QString::fromUtf8(LARKSPIN_SUPPORT_EMAIL);
}

QString youtubeHome()
{
    return QString::fromUtf8(LARKSPIN_YOUTUBE_HOME_URL);
}

QString spotifyDownload()
{
    return QString::fromUtf8(LARKSPIN_SPOTIFY_DOWNLOAD_URL);
}

} // namespace larkspin::ProductAddresses
