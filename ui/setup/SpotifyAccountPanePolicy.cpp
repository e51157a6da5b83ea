/*
 * Turns the account's connection state and a few flags into the pane's texts, button, layout piece
 * and guide steps. The functions keep no state: the caller passes everything in and carries out
 * the returned action itself. headerControl, secondPiece and step each answer a separate question
 * about the same moment, so they agree only when called with matching connection and ID flags.
 */
#include "ui/setup/SpotifyAccountPanePolicy.h"

namespace larkspin::SpotifyAccountPanePolicy {

QString connectionLine(Connection connection, const QString& displayName)
{
    switch (connection) {
    case Connection::disconnected:
        return QStringLiteral("Not connected");
    case Connection::reconnectRequired:
        return QStringLiteral("Sign-in lapsed. Reconnect to keep syncing");
    case Connection::connected:
        return displayName.isEmpty() ? QStringLiteral("Connected") : QStringLiteral("Connected as ") + displayName;
    case Connection::connecting:
        break;
    }
    return {};
}

// showSteps matters only while disconnected, where it flips the button between Hide and Set up.
// Only a lapsed sign-in gets the prominent button.
HeaderControl headerControl(Connection connection, bool showSteps)
{
    using Action = HeaderControl::Action;
    switch (connection) {
    case Connection::disconnected:
        return {false, showSteps ? QStringLiteral("Hide") : QStringLiteral("Set up"), false, Action::toggleSteps};
    case Connection::connecting:
        return {true, QStringLiteral("Cancel"), false, Action::cancel};
    case Connection::reconnectRequired:
        return {false, QStringLiteral("Reconnect"), true, Action::connect};
    case Connection::connected:
        break;
    }
    return {false, QStringLiteral("Disconnect"), false, Action::disconnect};
}

SecondPiece secondPiece(Connection connection, bool showSteps, bool hasID)
{
    const bool connected = connection == Connection::connected;
    // A connected account never shows the guide, even if showSteps is still set; a lapsed one can.
    if (showSteps && !connected) {
        return SecondPiece::guide;
    }
    if (!connected && !hasID) {
        return SecondPiece::nothing;
    }
    return SecondPiece::clientIDRow;
}

// Editing reopens step 2 and holds back step 3: with a stored ID being edited, step 1 is done,
// step 2 is active and not done, and step 3 is not active.
StepState step(int number, bool hasID, bool connected, bool editingClientID)
{
    switch (number) {
    case 1:
        return {hasID, !hasID};
    case 2:
        return {hasID && !editingClientID, !hasID || editingClientID};
    default:
        break;
    }
    return {connected, hasID && !editingClientID};
}

QString maskedID(const QString& storedID)
{
    return QStringLiteral("\u2022\u2022\u2022\u2022 ") + storedID.right(4);
}

QString copyMenuTitle(const QString& copiedLabel)
{
    return copiedLabel.isEmpty() ? QStringLiteral("Copy") : QStringLiteral("Copied ") + copiedLabel;
}

QString copyValue(const QString& label)
{
    if (label == QLatin1String("Name")) {
        return QStringLiteral("Larkspin");
    }
    if (label == QLatin1String("Description")) {
        return QStringLiteral("Larkspin is a music player in my computer's tray. This app lets it show my "
                              "playlists and Liked Songs.");
    }
    if (label == QLatin1String("Redirect URI")) {
        return QString::fromLatin1(redirectURI);
    }
    return {};
}

} // namespace larkspin::SpotifyAccountPanePolicy
