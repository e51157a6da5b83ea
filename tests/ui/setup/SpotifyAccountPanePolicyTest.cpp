/*
 * Checks the choices behind the Spotify account pane as plain function calls, with no window,
 * store or keychain. The connection state, together with whether the steps are open and whether an
 * ID is saved, decides the header's button and the piece shown below it. The same kind of inputs
 * decide how each of the guide's three steps looks, and small helpers supply the masked ID and the
 * texts to copy.
 */
#include "ui/setup/SpotifyAccountPanePolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SpotifyAccountPanePolicy;

TEST(SpotifyAccountPanePolicyTest, HeaderAndSecondPieceByConnection)
{
    using Action = HeaderControl::Action;
    // The first flag is true only while connecting and the second only when a reconnect is needed.
    // The open steps change the button just when disconnected, from Set up to Hide.
    EXPECT_EQ(headerControl(Connection::disconnected, false), (HeaderControl{false, QStringLiteral("Set up"), false, Action::toggleSteps}));
    EXPECT_EQ(headerControl(Connection::disconnected, true).button, QStringLiteral("Hide"));
    EXPECT_EQ(headerControl(Connection::connecting, true), (HeaderControl{true, QStringLiteral("Cancel"), false, Action::cancel}));
    EXPECT_EQ(headerControl(Connection::reconnectRequired, false), (HeaderControl{false, QStringLiteral("Reconnect"), true, Action::connect}));
    EXPECT_EQ(headerControl(Connection::connected, true), (HeaderControl{false, QStringLiteral("Disconnect"), false, Action::disconnect}));

    EXPECT_EQ(connectionLine(Connection::connected, QString()), QStringLiteral("Connected"));
    EXPECT_EQ(connectionLine(Connection::connected, QStringLiteral("Ada")), QStringLiteral("Connected as Ada"));

    // Connected shows the ID row even with the steps open. Otherwise open steps bring the guide,
    // and closed ones leave the row if an ID is saved, or nothing.
    EXPECT_EQ(secondPiece(Connection::connected, true, true), SecondPiece::clientIDRow);
    EXPECT_EQ(secondPiece(Connection::reconnectRequired, true, false), SecondPiece::guide);
    EXPECT_EQ(secondPiece(Connection::disconnected, false, false), SecondPiece::nothing);
    EXPECT_EQ(secondPiece(Connection::disconnected, false, true), SecondPiece::clientIDRow);
}

TEST(SpotifyAccountPanePolicyTest, TheGuidesSteps)
{
    struct Row {
        bool hasID, connected, editing;
        StepState one, two, three;
    };
    // Each pair reads done, then active. Without an ID steps one and two are both active; editing
    // a saved ID reopens step two and closes step three.
    const std::vector<Row> rows{
        {false, false, false, {false, true}, {false, true}, {false, false}},
        {true, false, false, {true, false}, {true, false}, {false, true}},
        {true, false, true, {true, false}, {false, true}, {false, false}},
        {true, true, false, {true, false}, {true, false}, {true, true}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(step(1, row.hasID, row.connected, row.editing), row.one);
        EXPECT_EQ(step(2, row.hasID, row.connected, row.editing), row.two);
        EXPECT_EQ(step(3, row.hasID, row.connected, row.editing), row.three);
    }
    // Only the last four characters stay readable, so 0123456789 ends in 6789. An empty ID leaves
    // the bullets and the space.
    EXPECT_EQ(maskedID(QStringLiteral("0123456789")), QStringLiteral("\u2022\u2022\u2022\u2022 6789"));
    EXPECT_EQ(maskedID(QString()), QStringLiteral("\u2022\u2022\u2022\u2022 "));
    EXPECT_EQ(copyMenuTitle(QStringLiteral("Name")), QStringLiteral("Copied Name"));
    EXPECT_EQ(copyValue(QStringLiteral("Redirect URI")), QStringLiteral("larkspin://spotify-callback"));
    // An unknown label gives an empty string.
    EXPECT_EQ(copyValue(QStringLiteral("Other")), QString());
    // Pasted into the developer dashboard as the user's own words.
    EXPECT_EQ(copyValue(QStringLiteral("Description")),
              QStringLiteral("Larkspin is a music player in my computer's tray. This app lets it show my playlists "
                             "and Liked Songs."));
}

} // namespace
} // namespace larkspin
