#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include <QCoroTask>
#include "ui/setup/SpotifyAccountPanePolicy.h"

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class Opener;
class SpotifyAuthService;
class SpotifyLibraryStore;

// The Spotify account part of the Spotify settings page: the connection with
// its one button, the three-step guide (create the developer app, paste its
// Client ID, connect) and the masked Client ID with its change. It derives
// every text and state the view shows and runs every action; the view
// (SpotifyLibrarySettingsView.qml) only lays them out. The Client ID belongs
// to the sign-in service, read back after each save.
class SpotifyAccountPane : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString connectionLine READ connectionLine NOTIFY changed)
    Q_PROPERTY(bool headerSpinner READ headerSpinner NOTIFY changed)
    Q_PROPERTY(QString headerButton READ headerButton NOTIFY changed)
    Q_PROPERTY(bool headerButtonProminent READ headerButtonProminent NOTIFY changed)
    Q_PROPERTY(bool showSteps READ showSteps NOTIFY changed)
    Q_PROPERTY(QString secondPiece READ secondPiece NOTIFY changed)
    Q_PROPERTY(QVariantList steps READ steps NOTIFY changed)
    Q_PROPERTY(bool hasID READ hasID NOTIFY changed)
    Q_PROPERTY(QString maskedID READ maskedID NOTIFY changed)
    Q_PROPERTY(bool editingClientID READ editingClientID NOTIFY changed)
    Q_PROPERTY(QString clientIDDraft READ clientIDDraft WRITE setClientIDDraft NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(QString copyMenuTitle READ copyMenuTitle NOTIFY changed)
    Q_PROPERTY(QString lastAuthMessage READ lastAuthMessage NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(QString clientIDSubtitle READ clientIDSubtitle CONSTANT)

public:
    using CopyText = std::function<void(const QString& text)>;

    struct Services {
        SpotifyLibraryStore& library;
        SpotifyAuthService& auth;
        Clock& clock;
        Opener& opener;
        // Puts plain text on the clipboard (the system's in the app).
        CopyText copyText;
        // The developer dashboard (dashboardAddress() in the app).
        QUrl dashboard;
    };

    // The developer dashboard's address.
    static QUrl dashboardAddress();

    explicit SpotifyAccountPane(Services services, QObject* parent = nullptr);
    ~SpotifyAccountPane() override;

    // "connected", "disconnected", "connecting", "reconnectRequired".
    QString connectionState() const;
    bool ready() const { return connection() == SpotifyAccountPanePolicy::Connection::connected; }
    QString connectionLine() const;
    bool headerSpinner() const { return header().spinner; }
    QString headerButton() const { return header().button; }
    bool headerButtonProminent() const { return header().prominent; }
    bool showSteps() const { return showSteps_; }
    // "guide", "nothing" or "clientIDRow".
    QString secondPiece() const;
    // Three maps: number, done, active, title, detail.
    QVariantList steps() const;
    bool hasID() const { return storedID_.has_value(); }
    QString maskedID() const { return SpotifyAccountPanePolicy::maskedID(storedID_.value_or(QString())); }
    bool editingClientID() const { return editingClientID_; }
    QString clientIDDraft() const { return clientIDDraft_; }
    void setClientIDDraft(const QString& text);
    bool canSave() const { return !clientIDDraft_.trimmed().isEmpty(); }
    bool connecting() const { return connection() == SpotifyAccountPanePolicy::Connection::connecting; }
    QString copyMenuTitle() const { return SpotifyAccountPanePolicy::copyMenuTitle(copiedField_.value_or(QString())); }
    QString lastAuthMessage() const;
    QString headerSubtitle() const;
    QString clientIDSubtitle() const;

    // The header's button: set up or hide the guide, cancel, reconnect or
    // disconnect, by the connection.
    Q_INVOKABLE void headerAction();
    Q_INVOKABLE void connect();
    Q_INVOKABLE void cancelConnect();
    Q_INVOKABLE void openDashboard();
    // Puts the label's value on the clipboard; the menu says so for 1.5 s.
    Q_INVOKABLE void copy(const QString& label);
    // Step two's "Change": the entry with the stored ID.
    Q_INVOKABLE void changeInGuide();
    // The Client ID row's "Change": the same, and the guide opens.
    Q_INVOKABLE void changeFromRow();
    // Saves the trimmed entry; a blank one changes nothing.
    Q_INVOKABLE void commitClientID();

signals:
    void changed();

private:
    SpotifyAccountPanePolicy::Connection connection() const;
    SpotifyAccountPanePolicy::HeaderControl header() const;
    QCoro::Task<void> readStoredID();
    QCoro::Task<void> saveAndReread(QString value);
    QCoro::Task<void> resetCopiedLabel(QString label);

    Services services_;
    QString clientIDDraft_;
    bool showSteps_ = false;
    std::optional<QString> copiedField_;
    bool editingClientID_ = false;
    std::optional<QString> storedID_;
    std::stop_source lifetime_;
};

} // namespace larkspin
