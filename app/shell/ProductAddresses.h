#pragma once

#include <QString>

// The maker's addresses that the build carries.
namespace larkspin::ProductAddresses {

// The product website's base address ("/support", "/privacy" and
// "/acknowledgements" hang below it).
QString websiteBase();
// Where feedback goes; also the Contact Us button's label.
QString supportEmail();
// The pages the first-run card opens: YouTube's home page and the page
// where Spotify's desktop app is downloaded.
QString youtubeHome();
QString spotifyDownload();

} // namespace larkspin::ProductAddresses
