#pragma once

// The two scrobbling services over loopback stand-ins of their sites, for
// the scrobbling pages' tests: Last.fm's signed API (FakeLastFM) and the
// ListenBrainz endpoints the test sets on `server`, a browser that records
// the sign-in page, and a keychain in memory.

#include "signin/KeychainStore.h"
#include "core/UserDefaults.h"
#include "core/async/Clock.h"
#include "scrobbling/LastFMService.h"
#include "scrobbling/ListenBrainzService.h"
#include "tests/scrobbling/FakeLastFM.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>

#include <memory>

namespace larkspin::test {

struct ScrobbleSites {
    static inline const QString lastFmKeychain = QStringLiteral("test.lastfm");
    static inline const QString listenBrainzKeychain = QStringLiteral("test.listenbrainz");

    ScrobbleSites() { KeychainStore::setBackend(keychain); }
    ~ScrobbleSites()
    {
        lastfm.reset();
        listenBrainz.reset();
        KeychainStore::setBackend(nullptr);
    }

    // Makes and starts both services; Last.fm without a key when not `configured`.
    void start(Clock& clock, UserDefaults& defaults, const QString& supportDir, bool configured = true)
    {
        LastFMService::Config lf;
        if (configured) {
            lf.apiKey = FakeLastFM::key;
            lf.sharedSecret = FakeLastFM::secret;
        }
        lf.endpoint = server.url(QStringLiteral("/2.0/"));
        lf.authPage = server.url(QStringLiteral("/api/auth/"));
        lf.userPage = QStringLiteral("https://www.last.fm/user/");
        lf.keychainService = lastFmKeychain;
        lf.supportDir = supportDir;
        lf.version = QStringLiteral("1.0");
        const auto keep = [this](const QString& line, const QString&) { lines << line; };
        lastfm = std::make_unique<LastFMService>(lf, network, clock, defaults, browser, keep);
        ListenBrainzService::Config lb;
        lb.base = server.url(QStringLiteral("/1/"));
        lb.settingsPage = QStringLiteral("listenbrainz.example/settings");
        lb.userPage = QStringLiteral("https://listenbrainz.example/user/");
        lb.keychainService = listenBrainzKeychain;
        lb.supportDir = supportDir;
        lb.version = lf.version;
        listenBrainz = std::make_unique<ListenBrainzService>(lb, network, clock, defaults, keep);
        lastfm->start();
        listenBrainz->start();
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
    FakeLastFM lastfmSite{server};
    RecordingOpener browser;
    std::shared_ptr<FakeKeychainBackend> keychain = std::make_shared<FakeKeychainBackend>();
    std::unique_ptr<LastFMService> lastfm;
    std::unique_ptr<ListenBrainzService> listenBrainz;
    // What the services logged, in order.
    QStringList lines;
};

} // namespace larkspin::test
