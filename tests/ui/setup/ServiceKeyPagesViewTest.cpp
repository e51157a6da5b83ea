// The pages of the services a build or the machine cannot serve, in the real
// settings window, offscreen: a build without Google's or Last.fm's key and a
// machine without the Spotify app. Each says so in words a user reads and
// offers no button that cannot work.
#include "scrobbling/ScrobblePreferences.h"
#include "tests/nowplaying/FakeSpotifyAppControl.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/ScrobbleSites.h"
#include "tests/ui/setup/SettingsWindowView.h"
#include "ui/setup/ScrobblingPages.h"
#include "ui/setup/SpotifySettingsPage.h"

#include <QRegularExpression>

namespace larkspin {
namespace {

class ServiceKeyPagesView : public test::SettingsWindowView {
protected:
    void SetUp() override
    {
        SettingsWindowView::SetUp();
        account.available = false;
        services.youtubeSignIn = &account;
        spotify.installed = false;
        preferences = std::make_unique<ScrobblePreferences>(*defaults);
        sites.start(clock, *defaults, dir.filePath(QStringLiteral("support")), false);
        showWindow();
    }
    void TearDown() override { coordinator.reset(); }

    QVariantMap pageModels(SetupView& view) override
    {
        auto* scrobbling = new ScrobblingPages(
            ScrobblingPages::Services{*sites.lastfm, *sites.listenBrainz, *preferences, urls, true}, &view);
        return {{QStringLiteral("Last.fm"), QVariant::fromValue<QObject*>(scrobbling)},
                {QStringLiteral("ListenBrainz"), QVariant::fromValue<QObject*>(scrobbling)},
                {QStringLiteral("Spotify"),
                 QVariant::fromValue<QObject*>(new SpotifySettingsPage(*settings, &spotify, &view))}};
    }

    test::FakeYouTubeSignIn account;
    test::FakeSpotifyAppControl spotify;
    test::ScrobbleSites sites;
    std::unique_ptr<ScrobblePreferences> preferences;
};

TEST_F(ServiceKeyPagesView, EachPageSaysWhatIsMissingInWordsAndOffersNoDeadButton)
{
    // A setting's or macro's name (FOO_BAR), or where a build keeps them.
    const QRegularExpression buildWords(QStringLiteral(R"(\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b|LARKSPIN|plist|CMake)"));
    struct Case {
        const char* page;
        const char* row;
        const char* says;
        // The row keeps a control that works (the Spotify switch).
        bool keepsControl;
    };
    const Case cases[] = {
        {"YouTube", "accountRow", "This build has no Google sign-in key", false},
        {"Last.fm", "lastfmNotConfiguredRow", "This build has no Last.fm API key", false},
        {"Spotify", "spotifySourceRow", "Spotify app not installed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        open(QString::fromLatin1(c.page));
        window->grabWindow();
        const QStringList texts = test::visibleTexts(window->contentItem());
        for (const QString& text : texts)
            EXPECT_FALSE(buildWords.match(text).hasMatch()) << text.toStdString();
        QQuickItem* row = item(QString::fromLatin1(c.row));
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->property("subtitle").toString().startsWith(QString::fromLatin1(c.says)))
            << row->property("subtitle").toString().toStdString();
        EXPECT_TRUE(texts.contains(row->property("subtitle").toString()));
        EXPECT_TRUE(test::visibleItems(row, QStringLiteral("settingsButtonText")).isEmpty());
        if (c.keepsControl) {
            QQuickItem* toggle = item(QStringLiteral("spotifySwitch"));
            ASSERT_TRUE(toggle);
            EXPECT_TRUE(toggle->isEnabled());
        }
    }
}

} // namespace
} // namespace larkspin
