/*
 * Presents the server form to QML as properties that share one notify signal, with invokable
 * methods for its buttons. Visibility getters each ask rows() afresh, so they follow the
 * connection and settings without cached flags. The two longer actions live in task slots and
 * report back through the status text and changed(). Use it from the thread that owns the object,
 * as the state has no locking.
 */
#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/TaskSlot.h"
#include "ui/setup/ServerPagePolicy.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace larkspin {

class SettingsStore;
class SettingsSwitches;
class SubsonicStore;
class SubsonicTrustCoordinator;

// The Server page of the settings window: the self-hosted switch, the
// address and sign-in, the access headers, the certificate decision, the
// test that saves the sign-in, and disconnecting. It keeps only what the
// user types and its status texts; everything stored belongs to the
// Subsonic store and its keychain items. Typed secrets are handed to the
// store once and emptied; they are never logged.
class ServerPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* switches READ switches CONSTANT)
    Q_PROPERTY(QString serverURL READ serverURL WRITE setServerURL NOTIFY changed)
    Q_PROPERTY(QString serverSubtitle READ serverSubtitle NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString authMode READ authMode WRITE setAuthMode NOTIFY changed)
    Q_PROPERTY(QString authSubtitle READ authSubtitle NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY changed)
    Q_PROPERTY(QString headerName READ headerName WRITE setHeaderName NOTIFY changed)
    Q_PROPERTY(QString headerValue READ headerValue WRITE setHeaderValue NOTIFY changed)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle NOTIFY changed)
    Q_PROPERTY(bool canAddHeader READ canAddHeader NOTIFY changed)
    Q_PROPERTY(QStringList headerNames READ headerNames NOTIFY changed)
    Q_PROPERTY(bool showsServerRows READ showsServerRows NOTIFY changed)
    Q_PROPERTY(bool showsPasswordRows READ showsPasswordRows NOTIFY changed)
    Q_PROPERTY(bool showsApiKeyRow READ showsApiKeyRow NOTIFY changed)
    Q_PROPERTY(bool showsCertificatePrompt READ showsCertificatePrompt NOTIFY changed)
    Q_PROPERTY(QString certificateTitle READ certificateTitle NOTIFY changed)
    Q_PROPERTY(QString certificateDetail READ certificateDetail NOTIFY changed)
    Q_PROPERTY(QString trustButton READ trustButton NOTIFY changed)
    Q_PROPERTY(bool showsTrustedCertificate READ showsTrustedCertificate NOTIFY changed)
    Q_PROPERTY(QString trustedCertificateSubtitle READ trustedCertificateSubtitle NOTIFY changed)
    Q_PROPERTY(QString connectionValue READ connectionValue NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool canTest READ canTest NOTIFY changed)
    Q_PROPERTY(bool showsDisconnect READ showsDisconnect NOTIFY changed)

public:
    // The three references must outlive the page, including a test or trust decision still running
    // in its slots. signInStored may be left empty.
    struct Services {
        SettingsStore& settings;
        SubsonicStore& store;
        SubsonicTrustCoordinator& trust;
        // Whether a sign-in is stored.
        std::function<bool()> signInStored;
    };

    explicit ServerPage(Services services, QObject* parent = nullptr);
    // Members go in reverse order of declaration, so the task slots are destroyed before the texts
    // and services their coroutines use.
    ~ServerPage() override;

    // Typed as QObject so that QML can use it without the switch class being registered; the page
    // keeps ownership.
    QObject* switches() const;
    QString serverURL() const;
    void setServerURL(const QString& text);
    QString serverSubtitle() const;
    QString username() const;
    void setUsername(const QString& text);
    QString authMode() const;
    void setAuthMode(const QString& mode);
    QString authSubtitle() const;
    // Returns the secret as typed so the field can bind both ways. It turns empty once a test has
    // finished.
    QString password() const { return password_; }
    void setPassword(const QString& text);
    QString apiKey() const { return apiKey_; }
    void setApiKey(const QString& text);
    QString headerName() const { return headerName_; }
    void setHeaderName(const QString& text);
    QString headerValue() const { return headerValue_; }
    void setHeaderValue(const QString& text);
    QString headerSubtitle() const;
    bool canAddHeader() const;
    // Names only: the page offers no getter for the value of a header once it has been stored.
    QStringList headerNames() const;
    bool showsServerRows() const { return rows().serverRows; }
    bool showsPasswordRows() const { return rows().passwordRows; }
    bool showsApiKeyRow() const { return rows().apiKeyRow; }
    bool showsCertificatePrompt() const { return rows().certificatePrompt; }
    QString certificateTitle() const;
    QString certificateDetail() const;
    QString trustButton() const;
    bool showsTrustedCertificate() const { return rows().trustedCertificate; }
    QString trustedCertificateSubtitle() const;
    QString connectionValue() const;
    // None and an empty text look the same to QML, so a binding can test for an empty string.
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    bool canTest() const;
    bool showsDisconnect() const { return rows().disconnect; }

    Q_INVOKABLE void addHeader();
    // Takes the name as headerNames() lists it.
    Q_INVOKABLE void removeHeader(const QString& name);
    Q_INVOKABLE void trustCertificate();
    Q_INVOKABLE void declineCertificate();
    Q_INVOKABLE void forgetCertificate();
    // Does nothing while canTest() is false, so a call that bypasses the disabled button cannot
    // start a second test.
    Q_INVOKABLE void testAndSave();
    Q_INVOKABLE void disconnect();

    // The running test or trust decision, for tests; none when idle.
    bool isBusy() const { return testing_ || trustTask_.isRunning(); }

signals:
    // Shared by all the notifying properties, so one emission makes QML read each bound one again.
    // Getters must therefore stay cheap and free of side effects.
    void changed();

private:
    // The one place where settings, connection and typed mode are gathered for the policy; the
    // visibility getters pick single fields out of its result.
    ServerPagePolicy::Rows rows() const;
    ServerPagePolicy::Connection connection() const;
    // Started from testAndSave() only, which sets testing_ first; this coroutine clears it when it
    // ends unless it was told to stop.
    QCoro::Task<> runTest(std::stop_token stop);
    // Runs independently of a test. Both may set statusMessage_, and the one that finishes last is
    // what the user reads.
    QCoro::Task<> runTrust(std::stop_token stop);

    Services services_;
    // Owned through the QObject parent, not by this pointer; set once in the constructor and valid
    // for the page's life.
    SettingsSwitches* switches_ = nullptr;
    // Lives only in this object: a new page starts with the password mode, whichever mode was used
    // before.
    ServerPagePolicy::AuthMode authMode_ = ServerPagePolicy::AuthMode::password;
    QString password_;
    QString apiKey_;
    QString headerName_;
    QString headerValue_;
    // Why the last header was refused; none means no refusal to show, and the subtitle falls back
    // to its hint.
    std::optional<QString> headerMessage_;
    // Result of the last test, trust, forget or disconnect. A new test resets it, so an old result
    // does not stand beside a running one.
    std::optional<QString> statusMessage_;
    // Kept apart from test_ so that canTest() turns true again inside runTest(), before its final
    // changed(), while the coroutine is technically still running.
    bool testing_ = false;
    // Keep both slots after the state above: moving them up would let a running coroutine outlive
    // the members it uses.
    TaskSlot test_;
    TaskSlot trustTask_;
};

} // namespace larkspin
