#pragma once

#include <QObject>

#include "ui/setup/ScrobblingPagePolicy.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace larkspin {

class LastFMService;
class ListenBrainzService;
class Opener;
class ScrobblePreferences;

// The Last.fm and ListenBrainz pages and the "What gets scrobbled" card
// both show: each card's rows over the services' published state, the
// typed ListenBrainz token, and the actions, which go to the services.
// One per settings window; the services are the application's.
class ScrobblingPages : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap lastfm READ lastFm NOTIFY changed)
    Q_PROPERTY(QVariantMap listenBrainz READ listenBrainz NOTIFY changed)
    Q_PROPERTY(QString tokenDraft READ tokenDraft WRITE setTokenDraft NOTIFY changed)
    Q_PROPERTY(bool canConnectToken READ canConnectToken NOTIFY changed)
    Q_PROPERTY(bool showsPreferences READ showsPreferences NOTIFY changed)
    Q_PROPERTY(QVariantList sources READ sources NOTIFY changed)
    Q_PROPERTY(bool otherAppsAvailable READ otherAppsAvailable CONSTANT)
    Q_PROPERTY(QString otherAppsSubtitle READ otherAppsSubtitle CONSTANT)
    Q_PROPERTY(bool scrobbleOtherApps READ scrobbleOtherApps NOTIFY changed)
    Q_PROPERTY(bool scrobbleAnyApp READ scrobbleAnyApp NOTIFY changed)
public:
    struct Services {
        LastFMService& lastfm;
        ListenBrainzService& listenBrainz;
        ScrobblePreferences& preferences;
        // Hands a profile page to the default browser.
        Opener& opener;
        // The system now-playing reader is there.
        bool otherAppsAvailable = false;
    };

    explicit ScrobblingPages(Services services, QObject* parent = nullptr);

    ScrobblingPagePolicy::CardView lastFmCard() const;
    ScrobblingPagePolicy::CardView listenBrainzCard() const;
    QVariantMap lastFm() const;
    QVariantMap listenBrainz() const;
    QString tokenDraft() const { return tokenDraft_; }
    void setTokenDraft(const QString& draft);
    bool canConnectToken() const;
    bool showsPreferences() const;
    // Each checkbox: title, raw word and whether its source is scrobbled.
    QVariantList sources() const;
    bool otherAppsAvailable() const { return services_.otherAppsAvailable; }
    QString otherAppsSubtitle() const;
    bool scrobbleOtherApps() const;
    bool scrobbleAnyApp() const;

    Q_INVOKABLE void connectLastFm();
    Q_INVOKABLE void finishLastFm();
    Q_INVOKABLE void cancelLastFm();
    Q_INVOKABLE void disconnectLastFm();
    Q_INVOKABLE void setLastFmScrobbling(bool on);
    Q_INVOKABLE void openLastFmProfile();
    Q_INVOKABLE void sendLastFmNow();

    // Hands the token as typed to the service and empties the field at
    // once, before the check ends.
    Q_INVOKABLE void connectListenBrainz();
    Q_INVOKABLE void disconnectListenBrainz();
    Q_INVOKABLE void setListenBrainzScrobbling(bool on);
    Q_INVOKABLE void openListenBrainzProfile();
    Q_INVOKABLE void sendListenBrainzNow();

    Q_INVOKABLE void setSourceEnabled(const QString& raw, bool on);
    // Refused while the system now-playing reader is missing.
    Q_INVOKABLE void setScrobbleOtherApps(bool on);
    Q_INVOKABLE void setScrobbleAnyApp(bool on);

signals:
    void changed();

private:
    void open(const std::optional<QUrl>& address);

    Services services_;
    QString tokenDraft_;
};

} // namespace larkspin
