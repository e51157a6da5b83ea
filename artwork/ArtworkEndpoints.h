#pragma once

#include "artwork/ArtworkSourceKind.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace larkspin {

// The outside services the artwork chain talks to. Settings rather than
// constants, so that tests point them at loopback servers.
struct ArtworkEndpoints {
    QUrl itunesSearch = QUrl(QStringLiteral("https://itunes.apple.com/search"));
    QString appleMusicWebBase = QStringLiteral("https://music.apple.com/");
    QUrl musicBrainz = QUrl(QStringLiteral("https://musicbrainz.org"));
    QUrl coverArtArchive = QUrl(QStringLiteral("https://coverartarchive.org"));
    // The contact address MusicBrainz asks every client to put in its
    // User-Agent, so its operators can reach whoever runs this build.
    QString musicBrainzContact = QStringLiteral("larkspin@quillmarsh.com");
    // Hosts that may be reached over plain http (a media server on the
    // user's own network); every other download must be https.
    QStringList plainHttpHosts;
    ArtworkSourceDomains domains;
};

} // namespace larkspin
