#pragma once

#include "scrobbling/LocalPlaybackSource.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace larkspin {

class UserDefaults;

// The scrobbling switches that belong to no one service: which sources may be
// scrobbled, whether other players' plays are, and whether that goes beyond
// the known music players. Kept in the user defaults, read once at creation,
// written at every change. Main thread.
class ScrobblePreferences final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool scrobbleOtherApps READ scrobbleOtherApps WRITE setScrobbleOtherApps NOTIFY scrobbleOtherAppsChanged)
    Q_PROPERTY(bool scrobbleAnyApp READ scrobbleAnyApp WRITE setScrobbleAnyApp NOTIFY scrobbleAnyAppChanged)
public:
    static constexpr char disabledSourcesKey[] = "larkspin.scrobble.disabledSources";
    static constexpr char otherAppsKey[] = "larkspin.scrobble.otherApps";
    static constexpr char anyAppKey[] = "larkspin.scrobble.anyApp";

    explicit ScrobblePreferences(UserDefaults& defaults, QObject* parent = nullptr);

    // Raw words of the disabled sources; words that name no source stay.
    const QSet<QString>& disabledSources() const { return disabledSources_; }
    bool isEnabled(LocalPlaybackSource source) const;
    void setEnabled(LocalPlaybackSource source, bool enabled);

    bool scrobbleOtherApps() const { return scrobbleOtherApps_; }
    void setScrobbleOtherApps(bool on);
    bool scrobbleAnyApp() const { return scrobbleAnyApp_; }
    void setScrobbleAnyApp(bool on);

    // The players whose plays count as music without the any-app switch:
    // identifiers in lower case.
    static const QSet<QString>& musicApps();

signals:
    void disabledSourcesChanged();
    void scrobbleOtherAppsChanged(bool on);
    void scrobbleAnyAppChanged(bool on);

private:
    UserDefaults& defaults_;
    QSet<QString> disabledSources_;
    bool scrobbleOtherApps_ = false;
    bool scrobbleAnyApp_ = false;
};

} // namespace larkspin
