// The Server page's certificate rows over the real Subsonic store and trust
// coordinator, against an HTTPS server on this machine with a self-signed
// certificate.
#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/SubsonicTestObjects.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/SubsonicTlsServer.h"
#include "tests/support/TempAppFolders.h"
#include "ui/setup/ServerPage.h"

#include <QStandardPaths>

namespace larkspin {
namespace {

// Brings together temporary folders, the Subsonic objects and a keychain kept by the test, so that
// the whole path from the TLS handshake to the stored pin runs without touching the user's own
// data.
class ServerPageTls : public test::TempAppFolders, protected test::SubsonicTestObjects {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        // Needs both the command-line tool, to make the certificate, and Qt's TLS support, to
        // serve it. The skip returns before anything is created, so TearDown must cope with empty
        // pointers.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() || !QSslSocket::supportsSsl()) {
            GTEST_SKIP() << "openssl or TLS support is missing";
        }
        // The backend is static and so shared beyond this fixture, which is why it is set before
        // the store is created and taken out again in TearDown.
        KeychainStore::setBackend(keychain);
        const QString why = test::makeSelfSignedCertificate(QStringLiteral("larkspin-page"), path(QStringLiteral("c.crt")),
                                                            path(QStringLiteral("c.key")));
        // The helper reports failure as text, so an empty string means both files were written.
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        server = std::make_unique<test::TlsServer>(path(QStringLiteral("c.crt")), path(QStringLiteral("c.key")));
        ASSERT_FALSE(server->certificate.isNull());
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        settings->setSelfHostedEnabled(true);
        store = std::make_unique<SubsonicStore>(clock, session);
        page = std::make_unique<ServerPage>(
            ServerPage::Services{*settings, *store, trust, [this] { return credentialStore.isConfigured(); }});
        page->setServerURL(server->base());
        page->setUsername(QStringLiteral("alice"));
    }
    void TearDown() override
    {
        // The page goes first because it refers to the store and the settings. The server stays up
        // until its clients are gone, and the keychain is withdrawn only after the store.
        page.reset();
        store.reset();
        settings.reset();
        server.reset();
        KeychainStore::setBackend(nullptr);
        TempAppFolders::TearDown();
    }

    // Runs a test and waits for the prompt (or its absence) to reach the page.
    void testAndWait()
    {
        // Typed anew for every run, because the page empties the password once a test has ended.
        page->setPassword(QStringLiteral("secret"));
        page->testAndSave();
        ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 20'000));
        // The page can stop being busy while calls are still queued, so one pass of the event loop
        // delivers them before the test looks at the rows.
        QCoreApplication::processEvents();
    }

    // Asks the pin store itself instead of the page. Pins are kept under the host alone, without
    // the port.
    bool pinned() const { return pinStore.loadAll().contains(QStringLiteral("127.0.0.1")); }

    std::shared_ptr<test::FakeKeychainBackend> keychain = std::make_shared<test::FakeKeychainBackend>();
    ManualClock clock;
    test::FakeLoginItem loginItem;
    std::unique_ptr<test::TlsServer> server;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<SubsonicStore> store;
    std::unique_ptr<ServerPage> page;
};

TEST_F(ServerPageTls, APromptIsTrustedThenConnectsAndForgettingRemovesThePin)
{
    // Nothing vouches for a self-signed certificate, so the first run must end in an error that
    // brings up the prompt.
    testAndWait();
    EXPECT_EQ(page->connectionValue(), QStringLiteral("Error"));
    EXPECT_EQ(page->statusMessage(), QStringLiteral("This server's certificate could not be verified. Review it in "
                                                    "Settings and choose whether to trust it."));
    ASSERT_TRUE(page->showsCertificatePrompt());
    EXPECT_EQ(page->certificateTitle(), QStringLiteral("Certificate Not Verified"));
    EXPECT_EQ(page->trustButton(), QStringLiteral("Trust This Certificate"));
    const QStringList detail = page->certificateDetail().split(QLatin1Char('\n'));
    ASSERT_EQ(detail.size(), 5);
    EXPECT_EQ(detail[1], QStringLiteral("Subject: larkspin-page"));
    EXPECT_TRUE(detail[3].startsWith(u"Expires: "));
    // Only the fingerprint is filled in, since only its display form is needed. It is computed
    // from the certificate the server holds, so the prompt must describe the one really presented.
    SubsonicCertificatePrompt served;
    served.fingerprint = SubsonicCertificatePrompt::fingerprintOf(server->certificate);
    EXPECT_EQ(detail[4], QStringLiteral("Fingerprint (SHA-256): ") + served.displayFingerprint());
    EXPECT_FALSE(page->showsTrustedCertificate());
    EXPECT_FALSE(pinned());

    // Trusting stores the pin but does not sign in, so the message sends the user back to Test and
    // Save.
    page->trustCertificate();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 10'000));
    EXPECT_FALSE(page->showsCertificatePrompt()) << "withdrawn at once, not on the coordinator's next turn";
    EXPECT_EQ(page->statusMessage(), QStringLiteral("Certificate trusted. Select Test and Save to connect."));
    EXPECT_TRUE(pinned());
    ASSERT_TRUE(page->showsTrustedCertificate());
    EXPECT_EQ(page->trustedCertificateSubtitle(),
              QStringLiteral("You trusted one certificate for 127.0.0.1. Any other certificate from that host is "
                             "refused."));

    // The pinned certificate is accepted: the requests reach the server (this
    // stand-in answers only the ping in the API's form), and nothing asks again.
    const int servedBefore = server->served();
    testAndWait();
    EXPECT_GT(server->served(), servedBefore);
    EXPECT_FALSE(page->showsCertificatePrompt());
    // Only the certificate message is ruled out. A full sign-in cannot be expected from a server
    // that answers just the ping.
    EXPECT_NE(page->statusMessage(), QStringLiteral("This server's certificate could not be verified. Review it in "
                                                    "Settings and choose whether to trust it."));

    // Forgetting takes effect at once, in the pin store as well as on the page, so neither check
    // waits.
    page->forgetCertificate();
    EXPECT_EQ(page->statusMessage(), QStringLiteral("Certificate forgotten."));
    EXPECT_FALSE(pinned());
    EXPECT_FALSE(page->showsTrustedCertificate());
}

TEST_F(ServerPageTls, NotNowWithdrawsThePromptAndPinsNothingAndTheNextTestAsksAgain)
{
    testAndWait();
    ASSERT_TRUE(page->showsCertificatePrompt());
    page->declineCertificate();
    EXPECT_FALSE(page->showsCertificatePrompt());
    // The prompt is checked on both sides of an event loop pass: it must vanish at once and must
    // not be brought back by a call still in the queue.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->showsCertificatePrompt());
    EXPECT_FALSE(pinned());
    EXPECT_FALSE(page->showsTrustedCertificate());

    // Declining is not remembered: with no pin stored, the same certificate raises the question
    // again.
    testAndWait();
    EXPECT_TRUE(page->showsCertificatePrompt());
}

} // namespace
} // namespace larkspin
