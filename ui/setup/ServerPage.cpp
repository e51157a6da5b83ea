/*
 * Feeds the server form from the live Subsonic connection and turns its buttons into calls on the
 * store, the trust coordinator and the settings. Getters work out their answer on each read, many
 * of them through ServerPagePolicy, so there is no copy to keep in step; changed() tells the
 * bindings to read again. Testing and trusting a certificate are coroutines that resume later and
 * look at their stop token before they touch the page. The usual path is typed text,
 * testAndSave(), a status text and, once connected, Subsonic as the playback source.
 */
#include "ui/setup/ServerPage.h"

#include "settings/SettingsStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "sources/subsonic/SubsonicTrustCoordinator.h"
#include "ui/setup/SettingsSwitches.h"

namespace larkspin {

using namespace ServerPagePolicy;

// The parameter is moved into services_ before the body runs, so the body must use the member: the
// parameter's signInStored is no longer reliable.
ServerPage::ServerPage(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    using S = SettingsStore;
    // The entry ties a QML name to the store's getter, setter and change signal. Passing this as
    // parent makes Qt delete the object with the page.
    switches_ = new SettingsSwitches(services_.settings,
                                     {{QStringLiteral("selfHostedEnabled"), &S::selfHostedEnabled,
                                       &S::setSelfHostedEnabled, &S::selfHostedEnabledChanged}},
                                     this);
    // rows() depends on this setting too, so the page's own bindings must hear of it, not just the
    // switch.
    connect(&services_.settings, &S::selfHostedEnabledChanged, this, &ServerPage::changed);
    SubsonicConnection& connection = services_.store.connection();
    // The list deduces a single element type, so a signal added here must have the same signature
    // as the others; one with other arguments needs its own connect().
    for (auto signal : {&SubsonicConnection::serverURLChanged, &SubsonicConnection::usernameChanged,
                        &SubsonicConnection::isLoadingChanged, &SubsonicConnection::connectionStateChanged,
                        &SubsonicConnection::customHeaderNamesChanged, &SubsonicConnection::certificatePromptChanged,
                        &SubsonicConnection::pinsChanged}) {
        connect(&connection, signal, this, &ServerPage::changed);
    }
}

ServerPage::~ServerPage() = default;

QObject* ServerPage::switches() const
{
    return switches_;
}

QString ServerPage::serverURL() const
{
    return services_.store.connection().serverURL();
}

// Emits nothing itself: the bindings are refreshed by the connection's serverURLChanged, which the
// constructor forwards to changed().
void ServerPage::setServerURL(const QString& text)
{
    services_.store.connection().setServerURL(text);
}

// The connection's security message about the address, when there is one, takes the place of the
// hint.
QString ServerPage::serverSubtitle() const
{
    return services_.store.connection().serverURLSecurityMessage().value_or(
        QStringLiteral("Navidrome, Airsonic, Gonic, Ampache."));
}

QString ServerPage::username() const
{
    return services_.store.connection().username();
}

void ServerPage::setUsername(const QString& text)
{
    services_.store.connection().setUsername(text);
}

QString ServerPage::authMode() const
{
    return authMode_ == AuthMode::apiKey ? QStringLiteral("apiKey") : QStringLiteral("password");
}

void ServerPage::setAuthMode(const QString& mode)
{
    // A word other than "apiKey" selects the password mode, so an unknown value cannot leave the
    // mode unset.
    const AuthMode next = mode == u"apiKey" ? AuthMode::apiKey : AuthMode::password;
    // Emitting only on a real change keeps a two-way QML binding from looping. Switching modes
    // leaves both typed secrets in place.
    if (next != authMode_) {
        authMode_ = next;
        emit changed();
    }
}

QString ServerPage::authSubtitle() const
{
    return authMode_ == AuthMode::apiKey ? QStringLiteral("Most secure, if your server supports it.")
                                         : QStringLiteral("Your password never leaves this computer.");
}

void ServerPage::setPassword(const QString& text)
{
    if (text != password_) {
        password_ = text;
        emit changed();
    }
}

void ServerPage::setApiKey(const QString& text)
{
    if (text != apiKey_) {
        apiKey_ = text;
        emit changed();
    }
}

void ServerPage::setHeaderName(const QString& text)
{
    if (text != headerName_) {
        headerName_ = text;
        emit changed();
    }
}

void ServerPage::setHeaderValue(const QString& text)
{
    if (text != headerValue_) {
        headerValue_ = text;
        emit changed();
    }
}

// A message from a refused header replaces the general hint until a later add succeeds or a header
// is removed.
QString ServerPage::headerSubtitle() const
{
    return headerMessage_.value_or(QStringLiteral("Extra request headers for a gateway in front of your server, such "
                                                  "as Cloudflare Access, Authelia, oauth2-proxy or basic auth."));
}

bool ServerPage::canAddHeader() const
{
    // The qualification is needed: inside the class the member of the same name hides the policy
    // function, and an unqualified call would not find it.
    return ServerPagePolicy::canAddHeader(headerName_, headerValue_);
}

QStringList ServerPage::headerNames() const
{
    return services_.store.connection().customHeaderNames();
}

Rows ServerPage::rows() const
{
    // Calling an empty std::function throws, so a missing callback counts as no stored sign-in. No
    // signal reports a change in its answer; the Disconnect row follows at the next changed().
    const bool signedIn = services_.signInStored && services_.signInStored();
    return ServerPagePolicy::rows(services_.settings.selfHostedEnabled(), authMode_,
                                  services_.store.connection().certificatePrompt().has_value(),
                                  services_.store.connection().pinnedCertificateHost().has_value(), signedIn);
}

QString ServerPage::certificateTitle() const
{
    const auto& prompt = services_.store.connection().certificatePrompt();
    return prompt ? certificatePromptTitle(*prompt) : QString();
}

QString ServerPage::certificateDetail() const
{
    const auto& prompt = services_.store.connection().certificatePrompt();
    return prompt ? certificatePromptDetail(*prompt) : QString();
}

QString ServerPage::trustButton() const
{
    const auto& prompt = services_.store.connection().certificatePrompt();
    return prompt ? trustButtonTitle(*prompt) : QString();
}

QString ServerPage::trustedCertificateSubtitle() const
{
    return ServerPagePolicy::trustedCertificateSubtitle(
        certificateField(services_.store.connection().pinnedCertificateHost().value_or(QString())));
}

// Maps the store's state to the policy's own enum, which keeps the policy free of the connection
// type.
Connection ServerPage::connection() const
{
    switch (services_.store.connection().connectionState().kind) {
    case SubsonicConnection::ConnectionState::Kind::connected:
        return Connection::connected;
    case SubsonicConnection::ConnectionState::Kind::error:
        return Connection::error;
    case SubsonicConnection::ConnectionState::Kind::disconnected:
        break;
    }
    return Connection::disconnected;
}

QString ServerPage::connectionValue() const
{
    return ServerPagePolicy::connectionValue(connection());
}

bool ServerPage::canTest() const
{
    // isLoading() covers work the connection reports itself; testing_ covers the whole span from
    // testAndSave() to the end of runTest().
    return !services_.store.connection().isLoading() && !testing_;
}

void ServerPage::addHeader()
{
    if (!canAddHeader()) {
        return;
    }
    // The result is a refusal message, or none when the header was taken. On refusal the typed
    // texts stay so the user can correct them.
    headerMessage_ = services_.store.connection().addCustomHeader(headerName_, headerValue_);
    if (!headerMessage_) {
        headerName_.clear();
        headerValue_.clear();
    }
    emit changed();
}

void ServerPage::removeHeader(const QString& name)
{
    services_.store.connection().removeCustomHeader(name);
    headerMessage_.reset();
    emit changed();
}

void ServerPage::trustCertificate()
{
    // A second press while the first decision is running is ignored rather than restarting it.
    if (!trustTask_.isRunning()) {
        trustTask_.replace([this](std::stop_token stop) { return runTrust(stop); });
    }
}

QCoro::Task<> ServerPage::runTrust(std::stop_token stop)
{
    const Result<bool> trusted = co_await services_.trust.trustPendingCertificate();
    if (stop.stop_requested()) {
        co_return;
    }
    // The prompt is read again before changed() goes out, so the bindings see the state after the
    // decision.
    services_.store.connection().refreshCertificatePrompt();
    // A pin that could not be written to the keychain still holds for this run.
    if (trusted.has_value() ? *trusted : services_.store.connection().pinnedCertificateHost().has_value()) {
        statusMessage_ = QStringLiteral("Certificate trusted. Select Test and Save to connect.");
    }
    emit changed();
}

void ServerPage::declineCertificate()
{
    // The pending prompt is cleared at the coordinator first; refreshing the connection before
    // that would read the old one again.
    services_.trust.publish(std::nullopt);
    services_.store.connection().refreshCertificatePrompt();
    emit changed();
}

void ServerPage::forgetCertificate()
{
    services_.store.connection().forgetPinnedCertificate();
    statusMessage_ = QStringLiteral("Certificate forgotten.");
    emit changed();
}

void ServerPage::testAndSave()
{
    if (!canTest()) {
        return;
    }
    statusMessage_.reset();
    // Set before the task starts, because runTest() clears it at its end: if the task finished
    // inside replace(), setting it afterwards would leave the button disabled.
    testing_ = true;
    test_.replace([this](std::stop_token stop) { return runTest(stop); });
    emit changed();
}

QCoro::Task<> ServerPage::runTest(std::stop_token stop)
{
    // The selected mode decides the sign-in; the hidden field's text is not sent.
    const SignIn typed = signIn(password_, apiKey_);
    using SignInMode = SubsonicConnection::SignInMode;
    const SignInMode mode = authMode_ == AuthMode::apiKey ? SignInMode::apiKey : SignInMode::password;
    // The secret of the other mode goes as none. An empty field of the selected mode is none as
    // well, since signIn() drops it.
    co_await services_.store.connection().testConnection(
        mode, mode == SignInMode::password ? typed.password : std::nullopt, std::nullopt, std::nullopt,
        mode == SignInMode::apiKey ? typed.apiKey : std::nullopt);
    if (stop.stop_requested()) {
        co_return;
    }
    testing_ = false;
    // Both secrets go whatever the outcome, so after a failed test the user types them again.
    password_.clear();
    apiKey_.clear();
    const Connection state = connection();
    statusMessage_ = statusAfterTest(state, services_.store.connection().connectionState().message);
    // The playback source moves only on success; a failed test leaves the current one playing.
    if (state == Connection::connected) {
        services_.settings.setPlaybackSource(PlaybackSource::subsonic);
    }
    emit changed();
}

// Hides QObject's disconnect() overloads within this class, so dropping a signal connection on a
// page needs the QObject:: prefix.
void ServerPage::disconnect()
{
    services_.store.disconnect();
    statusMessage_ = QStringLiteral("Disconnected.");
    // Comes after the store has let go of the sign-in, so that playback does not stay on a source
    // that was just disconnected.
    services_.settings.fallBackFrom(PlaybackSource::subsonic);
    emit changed();
}

} // namespace larkspin
