#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "ui/setup/SafariRoads.h"
#include "ui/setup/SourcePagesPolicy.h"

#include <functional>

namespace larkspin {

class Confirmer;
class SettingsStore;
class SetupModel;
class YouTubeSignIn;

// The YouTube page: which card shows (setup or full), every row's pill,
// text and button over the settings, the setup model and the Google
// account, the auto-play help's flag, and the buttons' actions. The flag
// outlives page switches within the window (one page model per window).
class YouTubePage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap view READ viewMap NOTIFY changed)
    Q_PROPERTY(QString chromeOptionTitle READ chromeOptionTitle CONSTANT)
    Q_PROPERTY(QString youtubeHost READ youtubeHost CONSTANT)
    Q_PROPERTY(bool showsAutoPlayHelp READ showsAutoPlayHelp NOTIFY changed)
    Q_PROPERTY(QObject* model READ modelObject CONSTANT)
public:
    struct Services {
        SettingsStore& settings;
        SetupModel& model;
        Confirmer& confirmer;
        // None when the account is not kept in this run.
        YouTubeSignIn* account = nullptr;
        SafariRoads safari;
        QUrl youtubeHome;
    };

    explicit YouTubePage(Services services, QObject* parent = nullptr);

    SourcePagesPolicy::YouTubeInputs inputs() const;
    SourcePagesPolicy::YouTubeView view() const;
    QVariantMap viewMap() const;
    QString chromeOptionTitle() const;
    QString youtubeHost() const { return services_.youtubeHome.host(); }
    bool showsAutoPlayHelp() const { return showsAutoPlayHelp_; }
    QObject* modelObject() const;
    bool safariOnSystem() const;

    Q_INVOKABLE void openSafariExtensions();
    // "Open YouTube" / "Open YouTube & Connect": the Chromium browser when it
    // carries YouTube (always, without Safari), else Safari.
    Q_INVOKABLE void openYouTube();
    Q_INVOKABLE void openYouTubeInSafari();
    // "Get it": the Chromium extension's store listing.
    Q_INVOKABLE void getExtension();
    Q_INVOKABLE void chooseBrowser(const QString& browser);
    Q_INVOKABLE void setShowsAutoPlayHelp(bool shown);
    // The account row's one button: sign out after asking, cancel, or sign in.
    Q_INVOKABLE void accountAction();

signals:
    void changed();

private:
    Services services_;
    QPointer<YouTubeSignIn> account_;
    bool showsAutoPlayHelp_ = false;
};

} // namespace larkspin
