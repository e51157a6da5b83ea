// The Spotify account pane offscreen over the real library store and sign-in
// service, both against the fake accounts service and Web API, through its
// four connection states; the keyring is in memory and the browser and the
// clipboard are played by the test.
#include "signin/KeychainStore.h"
#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"
#include "tests/support/FakeKeychainBackend.h"
#include "tests/support/FakeSpotifyWebAPI.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/SpotifyAccountPane.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;
using test::FakeSpotifyWebAPI;
using Kind = SpotifyLibraryStore::ConnectionKind;

// The sign-in service and the library store both get this name, and the tests seed and read the
// fake keychain under it. All of them must agree or a saved ID would not be found.
const QString kPaneService = QStringLiteral("Larkspin Pane Test");

// Records each address instead of opening it and reports success, so a test can read the sign-in
// address and play the browser's part.
class PaneBrowser final : public Opener {
public:
    bool open(const QUrl& address) override
    {
        opened << address;
        return true;
    }
    QList<QUrl> opened;
};

// Runs the pane in a real window over the fake service. SetUp makes only the sign-in service;
// show() adds the store, the pane and the window, so a test can put keychain entries and scripted
// replies in place before the store first looks at them.
class SpotifyAccountPaneView : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        keychain_ = std::make_shared<test::FakeKeychainBackend>();
        KeychainStore::setBackend(keychain_);
        auth_ = std::make_unique<SpotifyAuthService>(
            SpotifyAuthService::Config{server_.baseUrl(), kPaneService, network_, clock_, browser_, {}});
    }
    void TearDown() override
    {
        // Torn down in the reverse of the building order, since the view uses the pane, the pane
        // refers to the store and the sign-in service, and the store refers to the sign-in
        // service.
        root_.reset();
        pane_.reset();
        store_.reset();
        auth_.reset();
        KeychainStore::setBackend(nullptr);
    }

    void show()
    {
        store_ = std::make_unique<SpotifyLibraryStore>(SpotifyLibraryStore::Services{
            *auth_, network_, clock_, fake_.apiBase(), kPaneService, [] { return 0.0; }, {}, {}});
        pane_ = std::make_unique<SpotifyAccountPane>(SpotifyAccountPane::Services{
            *store_, *auth_, clock_, browser_, [this](const QString& text) { clipboard_ << text; },
            QUrl(QStringLiteral("https://developer.example.invalid/dashboard"))});
        QQmlComponent component(&engine_);
        // The wrapper fixes the size and background and exposes the view's pane through an alias,
        // so the pane can be passed in as an initial property, before creation completes.
        component.setData("import QtQuick\nimport Larkspin\nRectangle { width: 560; height: 520; color: \"#202124\"\n"
                          "  property alias pane: view.pane\n"
                          "  SpotifyLibrarySettingsView { id: view; y: 10; width: 540; x: 10; pane: null } }",
                          QUrl(QStringLiteral("qrc:/test/SpotifyPane.qml")));
        root_.reset(component.createWithInitialProperties({{u"pane"_qs, QVariant::fromValue<QObject*>(pane_.get())}}));
        ASSERT_TRUE(root_) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(root_.get());
        // An item is drawn only once it has a visual parent in the window. This does not hand over
        // ownership; root_ still deletes it.
        item->setParentItem(window_.contentItem());
        window_.resize(560, 520);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        settle();
    }
    // Delivers waiting events, then waits for the layout pass, so that items and positions read
    // afterwards are up to date.
    void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(QQuickTest::qWaitForPolish(&window_));
    }
    QQuickItem* find(const char* name) const
    {
        return test::visibleItems(window_.contentItem(), QString::fromLatin1(name)).value(0);
    }
    // A missing item gives a marker text, so a comparison fails readably and a hidden item is not
    // mistaken for one with empty text.
    QString text(const char* name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<hidden>");
    }
    QQuickItem* step(int number) const
    {
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while find() runs.
        return find(QStringLiteral("spotifyStep%1").arg(number).toLatin1().constData());
    }
    // Searches inside one step only, so a control of the same name elsewhere in the pane does not
    // count. A missing step counts as not showing it.
    bool stepShows(int number, const char* name) const
    {
        return step(number) && !test::visibleItems(step(number), QString::fromLatin1(name)).isEmpty();
    }
    // Clicks the item's middle with no scrolling, so the item must already lie inside the 560 by
    // 520 window.
    void click(const char* name)
    {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name;
        QTest::mouseClick(&window_, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        settle();
    }
    void grab(const char* state)
    {
        test::savePicture(window_, QStringLiteral("spotify-pane-%1.png").arg(QLatin1String(state)));
    }
    bool until(const std::function<bool()>& ready) { return test::waitUntil(ready, 10000); }
    // The guide fades in and out on Qt's animation timer.
    bool guideSettles(bool shown)
    {
        // Shown means fully opaque, not merely present, so that later clicks and pictures do not
        // catch the guide half faded. Hidden means it is no longer found at all.
        return until([&] {
            QQuickItem* guide = find("spotifyGuide");
            return shown ? guide && guide->opacity() == 1.0 : !guide;
        });
    }

    // The fake API is built on the server and must follow it. The stores and the pane come after
    // the network, clock and browser they refer to.
    test::LoopbackHttpServer server_;
    FakeSpotifyWebAPI fake_{server_};
    QNetworkAccessManager network_;
    ManualClock clock_;
    PaneBrowser browser_;
    std::shared_ptr<test::FakeKeychainBackend> keychain_;
    std::unique_ptr<SpotifyAuthService> auth_;
    std::unique_ptr<SpotifyLibraryStore> store_;
    std::unique_ptr<SpotifyAccountPane> pane_;
    QStringList clipboard_;
    QQmlEngine engine_;
    QQuickWindow window_;
    std::unique_ptr<QObject> root_;
};

TEST_F(SpotifyAccountPaneView, FromAFreshStartToConnectedAndBack)
{
    show();
    // Disconnected, no ID: the grey line, "Set up", nothing below.
    EXPECT_EQ(text("spotifyConnectionLine"), QStringLiteral("Not connected"));
    EXPECT_EQ(text("spotifyHeaderButton"), QStringLiteral("Set up"));
    EXPECT_FALSE(find("spotifyGuide"));
    EXPECT_FALSE(find("spotifyClientIDRow"));
    grab("disconnected");

    click("spotifyHeaderButton");
    ASSERT_TRUE(guideSettles(true));
    EXPECT_EQ(text("spotifyHeaderButton"), QStringLiteral("Hide"));
    EXPECT_TRUE(stepShows(1, "spotifyOpenDashboard"));
    EXPECT_TRUE(stepShows(2, "spotifyClientIDField"));
    EXPECT_FALSE(stepShows(3, "spotifyConnect")) << "an inactive step shows no controls";
    EXPECT_EQ(text("spotifyFootnote"),
              QStringLiteral("Spotify allows this for Premium accounts. Larkspin never sees your Spotify password."));

    click("spotifyOpenDashboard");
    EXPECT_EQ(browser_.opened, QList<QUrl>{QUrl(QStringLiteral("https://developer.example.invalid/dashboard"))});

    // Blank entries are refused, by the button and by Return.
    pane_->setClientIDDraft(QStringLiteral("   "));
    settle();
    EXPECT_FALSE(find("spotifyClientIDSave")->isEnabled());
    // The commit is called directly because the disabled button cannot be clicked; it stands for
    // Return and must refuse the blank draft as well.
    pane_->commitClientID();
    EXPECT_FALSE(pane_->hasID());

    // The spaces and the line break around the ID are trimmed on saving, so the keychain holds
    // exactly client-12345.
    pane_->setClientIDDraft(QStringLiteral("  client-12345 \n"));
    settle();
    click("spotifyClientIDSave");
    // Saving finishes later than the click, so the test waits for the pane to report an ID before
    // it reads the keychain.
    ASSERT_TRUE(until([&] { return pane_->hasID(); }));
    settle();
    EXPECT_EQ(keychain_->item(kPaneService, QStringLiteral("spotify_client_id")), QByteArray("client-12345"));
    EXPECT_TRUE(stepShows(1, "stepStrike"));
    EXPECT_TRUE(stepShows(2, "stepStrike"));
    EXPECT_FALSE(stepShows(2, "spotifyClientIDField")) << "a done step shows no controls";
    EXPECT_TRUE(stepShows(3, "spotifyConnect"));
    grab("guide");

    // Connecting: the spinner and "Cancel" in the header and in step three.
    click("spotifyConnect");
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
    settle();
    EXPECT_TRUE(find("spotifyHeaderSpinner"));
    EXPECT_FALSE(find("spotifyStatusLine"));
    EXPECT_EQ(text("spotifyHeaderButton"), QStringLiteral("Cancel"));
    EXPECT_TRUE(stepShows(3, "spotifyGuideCancel"));
    grab("connecting");
    // Cancelling here also shows that a dropped attempt does not block the next one, which starts
    // from the same button.
    click("spotifyGuideCancel");
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::disconnected; }));

    // Connected through the browser: the name, "Disconnect", the masked row.
    click("spotifyConnect");
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
    // The state is read from the newest address, because the list also holds the dashboard and the
    // cancelled attempt. The callback has to carry the state of the attempt now in progress.
    const QString state = QUrlQuery(browser_.opened.last()).queryItemValue(QStringLiteral("state"));
    store_->handleAuthCallback(QUrl(QStringLiteral("larkspin://spotify-callback?code=C&state=") + state));
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::connected; }));
    settle();
    EXPECT_EQ(text("spotifyConnectionLine"), QStringLiteral("Connected as Ada"));
    EXPECT_EQ(text("spotifyHeaderButton"), QStringLiteral("Disconnect"));
    EXPECT_TRUE(guideSettles(false)) << "hidden once connected, whatever was open";
    ASSERT_TRUE(find("spotifyClientIDRow"));
    // The last four characters of client-12345 are 2345.
    EXPECT_EQ(text("spotifyMaskedID"), QStringLiteral("\u2022\u2022\u2022\u2022 2345"));
    grab("connected");

    // The row's "Change" turns into the entry while connected.
    click("spotifyChangeClientID");
    // The entry starts with the saved ID in it, so a change can be a small correction. It opens in
    // place of the row, without the guide.
    EXPECT_EQ(pane_->clientIDDraft(), QStringLiteral("client-12345"));
    EXPECT_TRUE(find("spotifyClientIDField"));
    EXPECT_FALSE(find("spotifyGuide"));

    click("spotifyHeaderButton");
    EXPECT_EQ(store_->connectionKind(), Kind::disconnected);
    EXPECT_TRUE(guideSettles(true)) << "the guide opened by Change shows again";
}

TEST_F(SpotifyAccountPaneView, ALapsedSignInAsksToReconnect)
{
    // The ID and the refresh token are stored before show(), so the store starts as if from an
    // earlier sign-in.
    keychain_->put(kPaneService, QStringLiteral("spotify_client_id"), "abc");
    keychain_->put(kPaneService, QStringLiteral("spotify_refresh_token"), "REFRESH");
    // Two refusals are scripted so that a second try after the first 401 is refused too, and the
    // sign-in counts as lapsed.
    fake_.script(QStringLiteral("GET /v1/me"), {FakeSpotifyWebAPI::status(401), FakeSpotifyWebAPI::status(401)});
    show();
    ASSERT_TRUE(until([&] { return store_->connectionKind() == Kind::reconnectRequired && pane_->hasID(); }));
    settle();
    EXPECT_EQ(text("spotifyConnectionLine"), QStringLiteral("Sign-in lapsed. Reconnect to keep syncing"));
    EXPECT_EQ(text("spotifyHeaderButton"), QStringLiteral("Reconnect"));
    EXPECT_TRUE(pane_->headerButtonProminent());
    EXPECT_EQ(text("spotifyMaskedID"), QStringLiteral("\u2022\u2022\u2022\u2022 abc")) << "a short ID whole";
    grab("reconnect");
    click("spotifyHeaderButton");
    EXPECT_TRUE(until([&] { return store_->connectionKind() == Kind::connecting; }));
}

// Copies twice, one second apart, on the manual clock. The label lasts 1500 ms, so the first
// copy's reset falls due at 1500 ms, while the second label must stay until 2500 ms.
TEST_F(SpotifyAccountPaneView, TheCopyMenuKeepsANewerLabelForItsFullTime)
{
    show();
    pane_->copy(QStringLiteral("Redirect URI"));
    EXPECT_EQ(clipboard_, QStringList{QStringLiteral("larkspin://spotify-callback")});
    EXPECT_EQ(pane_->copyMenuTitle(), QStringLiteral("Copied Redirect URI"));
    clock_.advance(1000ms);
    pane_->copy(QStringLiteral("Name"));
    EXPECT_EQ(clipboard_.last(), QStringLiteral("Larkspin"));
    // Now at 1500 ms, the moment the first copy's reset is due.
    clock_.advance(500ms);
    EXPECT_EQ(pane_->copyMenuTitle(), QStringLiteral("Copied Name")) << "the first reset leaves the newer label";
    // This reaches 2499 ms, one short of the second label's full time; the last millisecond brings
    // Copy back.
    clock_.advance(999ms);
    EXPECT_EQ(pane_->copyMenuTitle(), QStringLiteral("Copied Name"));
    clock_.advance(1ms);
    EXPECT_EQ(pane_->copyMenuTitle(), QStringLiteral("Copy"));
}

} // namespace
} // namespace larkspin
