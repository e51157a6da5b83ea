/*
 * Feeds the Spotify account view from the library store's connection and a few fields of its own:
 * the draft, the stored ID, the open guide and the copied label. Texts and states are computed
 * when read, and the single changed signal tells the view to read them again. Connection actions
 * go to the library, whose connectionChanged is passed on as changed. Reading and saving the
 * Client ID and resetting the copy label are coroutines that may outlast the pane, so they check
 * its stop token after waiting.
 */
#include "ui/setup/SpotifyAccountPane.h"

#include "platform/Opener.h"
#include "sources/spotify/SpotifyAuthService.h"
#include "sources/spotify/SpotifyLibraryStore.h"

#include <QVariantMap>

namespace larkspin {

namespace Policy = SpotifyAccountPanePolicy;

QUrl SpotifyAccountPane::dashboardAddress()
{
    return QUrl(QString::fromLatin1(Policy::dashboardAddress));
}

SpotifyAccountPane::SpotifyAccountPane(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    // Written with QObject:: because this class's own connect() hides the inherited one.
    QObject::connect(&services_.library, &SpotifyLibraryStore::connectionChanged, this, &SpotifyAccountPane::changed);
    // Not awaited: the constructor may return before the ID arrives, and hasID() is false until
    // then.
    readStoredID();
}

SpotifyAccountPane::~SpotifyAccountPane()
{
    // The coroutines hold their own copy of the token, which stays valid after lifetime_ is
    // destroyed, so a late resume sees the stop and leaves before touching a member.
    lifetime_.request_stop();
}

Policy::Connection SpotifyAccountPane::connection() const
{
    switch (services_.library.connectionKind()) {
    case SpotifyLibraryStore::ConnectionKind::connected:
        return Policy::Connection::connected;
    case SpotifyLibraryStore::ConnectionKind::connecting:
        return Policy::Connection::connecting;
    case SpotifyLibraryStore::ConnectionKind::reconnectRequired:
        return Policy::Connection::reconnectRequired;
    case SpotifyLibraryStore::ConnectionKind::disconnected:
        break;
    }
    return Policy::Connection::disconnected;
}

Policy::HeaderControl SpotifyAccountPane::header() const
{
    return Policy::headerControl(connection(), showSteps_);
}

QString SpotifyAccountPane::connectionState() const
{
    switch (connection()) {
    case Policy::Connection::connected:
        return QStringLiteral("connected");
    case Policy::Connection::connecting:
        return QStringLiteral("connecting");
    case Policy::Connection::reconnectRequired:
        return QStringLiteral("reconnectRequired");
    case Policy::Connection::disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

QString SpotifyAccountPane::connectionLine() const
{
    return Policy::connectionLine(connection(), services_.library.displayName());
}

QString SpotifyAccountPane::secondPiece() const
{
    switch (Policy::secondPiece(connection(), showSteps_, hasID())) {
    case Policy::SecondPiece::guide:
        return QStringLiteral("guide");
    case Policy::SecondPiece::nothing:
        return QStringLiteral("nothing");
    case Policy::SecondPiece::clientIDRow:
        break;
    }
    return QStringLiteral("clientIDRow");
}

// Steps count from 1 and the arrays from 0: step 2 takes titles[1], "Paste the app's Client ID".
// Both arrays need an entry for each step number in the loop.
QVariantList SpotifyAccountPane::steps() const
{
    static const char* const titles[] = {"Create an app in the Spotify Developer Dashboard", "Paste the app's Client ID",
                                         "Connect"};
    static const char* const details[] = {
        "Use Create app, paste the three values from Copy, tick the terms and save.",
        "From the app's Settings page. The Client Secret is never needed.",
        "Approve access in your browser, then come back."};
    QVariantList out;
    for (int number = 1; number <= 3; ++number) {
        const Policy::StepState state = Policy::step(number, hasID(), ready(), editingClientID_);
        out << QVariantMap{{QStringLiteral("number"), number},
                           {QStringLiteral("done"), state.done},
                           {QStringLiteral("active"), state.active},
                           {QStringLiteral("title"), QString::fromUtf8(titles[number - 1])},
                           {QStringLiteral("detail"), QString::fromUtf8(details[number - 1])}};
    }
    return out;
}

void SpotifyAccountPane::setClientIDDraft(const QString& text)
{
    // An unchanged text emits nothing, so a view that writes back what it has just read starts no
    // further round of updates.
    if (clientIDDraft_ != text) {
        clientIDDraft_ = text;
        emit changed();
    }
}

QString SpotifyAccountPane::lastAuthMessage() const
{
    return services_.library.lastAuthMessage();
}

QString SpotifyAccountPane::headerSubtitle() const
{
    return QStringLiteral("A one-time setup with your own Spotify developer app. Kept in your keyring.");
}

QString SpotifyAccountPane::clientIDSubtitle() const
{
    return QStringLiteral("From your own developer app. Kept in this computer's keyring.");
}

// Takes the action from the same header() that supplies the button's text, so a press does what
// the button says for the current state. Toggling the guide is local and emits changed itself; the
// other actions leave that to the library's signal.
void SpotifyAccountPane::headerAction()
{
    switch (header().action) {
    case Policy::HeaderControl::Action::toggleSteps:
        showSteps_ = !showSteps_;
        emit changed();
        return;
    case Policy::HeaderControl::Action::cancel:
        services_.library.cancelConnect();
        return;
    case Policy::HeaderControl::Action::connect:
        services_.library.connect();
        return;
    case Policy::HeaderControl::Action::disconnect:
        services_.library.disconnect();
        return;
    }
}

void SpotifyAccountPane::connect()
{
    services_.library.connect();
}

void SpotifyAccountPane::cancelConnect()
{
    services_.library.cancelConnect();
}

void SpotifyAccountPane::openDashboard()
{
    if (services_.dashboard.isValid()) {
        services_.opener.open(services_.dashboard);
    }
}

void SpotifyAccountPane::copy(const QString& label)
{
    const QString value = Policy::copyValue(label);
    // A label with no value leaves the clipboard and the current title as they were.
    if (value.isEmpty()) {
        return;
    }
    // Calling an empty std::function would throw.
    if (services_.copyText) {
        services_.copyText(value);
    }
    copiedField_ = label;
    emit changed();
    resetCopiedLabel(label);
}

// The label is taken by value because a reference could dangle during the sleep. Copy one label at
// 0 ms and another at 500 ms: the first timer ends at 1500 ms, finds the other label and leaves
// it; the second clears it at 2000 ms.
QCoro::Task<void> SpotifyAccountPane::resetCopiedLabel(QString label)
{
    const std::stop_token lifetime = lifetime_.get_token();
    co_await services_.clock.sleep(Clock::Duration(Policy::copiedLabelMs), lifetime);
    if (lifetime.stop_requested()) {
        co_return;
    }
    // A newer copy keeps its own title for its full time.
    if (copiedField_ == label) {
        copiedField_.reset();
        emit changed();
    }
}

// Starts again from the stored ID, or from an empty entry if there is none, so text typed earlier
// but not saved is dropped.
void SpotifyAccountPane::changeInGuide()
{
    clientIDDraft_ = storedID_.value_or(QString());
    editingClientID_ = true;
    emit changed();
}

void SpotifyAccountPane::changeFromRow()
{
    clientIDDraft_ = storedID_.value_or(QString());
    editingClientID_ = true;
    showSteps_ = true;
    emit changed();
}

// Editing ends at once, before the save has finished. The trimmed text is handed over as a value,
// so typing during the save does not alter what is stored: "  abc " saves "abc".
void SpotifyAccountPane::commitClientID()
{
    const QString trimmed = clientIDDraft_.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    editingClientID_ = false;
    emit changed();
    saveAndReread(trimmed);
}

QCoro::Task<void> SpotifyAccountPane::readStoredID()
{
    const std::stop_token lifetime = lifetime_.get_token();
    const std::optional<QString> stored = co_await services_.auth.storedClientID();
    if (lifetime.stop_requested()) {
        co_return;
    }
    // Compares the optionals as a whole, so an ID that appears, changes or disappears is
    // announced, and an equal one is not.
    if (storedID_ != stored) {
        storedID_ = stored;
        emit changed();
    }
}

QCoro::Task<void> SpotifyAccountPane::saveAndReread(QString value)
{
    const std::stop_token lifetime = lifetime_.get_token();
    co_await services_.auth.saveClientID(value);
    // The pane may have been destroyed during the save, and starting the read would then use its
    // members.
    if (lifetime.stop_requested()) {
        co_return;
    }
    // What reads back is what shows: a refused save leaves step two active.
    co_await readStoredID();
}

} // namespace larkspin
