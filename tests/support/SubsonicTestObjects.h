#pragma once

#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicSession.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "sources/subsonic/SubsonicTrustStore.h"

#include <QCoroTask>
#include <QUrl>

namespace larkspin::test {

// What the composition root makes for the Subsonic server, one of each per
// test: the sign-in, header and pin stores (empty until a test saves or
// restores), the trust decisions and the session over them. A fixture
// derives from it before its own members, so that everything it makes over
// the session goes first.
struct SubsonicTestObjects {
    SubsonicCredentialsStore credentialStore;
    SubsonicHeadersStore headerStore;
    SubsonicTrustStore pinStore;
    SubsonicTrustCoordinator trust{pinStore};
    SubsonicSession session{trust, credentialStore, headerStore};

    // Stores a token sign-in ("alice") for a loopback server on `port`.
    bool signInTo(quint16 port)
    {
        return QCoro::waitFor(credentialStore.save(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                                                   QStringLiteral("alice"), QStringLiteral("t0ken"),
                                                   QStringLiteral("s4lt"), std::nullopt))
            .has_value();
    }
};

} // namespace larkspin::test
