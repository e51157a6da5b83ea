#pragma once

#include <QString>

// The Spotify account pane's rules: the connection line, the header's
// control, which piece shows under it, the guide's steps and the masked
// Client ID.
namespace larkspin::SpotifyAccountPanePolicy {

enum class Connection { connected, disconnected, connecting, reconnectRequired };

inline constexpr char redirectURI[] = "larkspin://spotify-callback";
// Where Spotify's developer apps are made.
inline constexpr char dashboardAddress[] = "https://developer.spotify.com/dashboard";
inline constexpr int copiedLabelMs = 1500;

// "Not connected", "Sign-in lapsed. Reconnect to keep syncing",
// "Connected as <name>", "Connected"; empty while connecting (a spinner
// shows instead).
QString connectionLine(Connection connection, const QString& displayName);

struct HeaderControl {
    bool spinner = false;
    QString button;
    bool prominent = false;
    enum class Action { toggleSteps, cancel, connect, disconnect } action = Action::toggleSteps;
    bool operator==(const HeaderControl&) const = default;
};
HeaderControl headerControl(Connection connection, bool showSteps);

// What shows under the header: the guide, nothing, or the Client ID row.
enum class SecondPiece { guide, nothing, clientIDRow };
SecondPiece secondPiece(Connection connection, bool showSteps, bool hasID);

struct StepState {
    bool done = false;
    bool active = false;
    bool operator==(const StepState&) const = default;
};
// Steps 1 to 3.
StepState step(int number, bool hasID, bool connected, bool editingClientID);

// "•••• " and the ID's last four characters (all of a shorter one); the
// bullets alone when none is stored.
QString maskedID(const QString& storedID);

// The copy menu's title.
QString copyMenuTitle(const QString& copiedLabel);
// The value the guide copies for a label; empty for an unknown one.
QString copyValue(const QString& label);

} // namespace larkspin::SpotifyAccountPanePolicy
