#pragma once

namespace larkspin {

// How Qt hands what it painted in software to an X server. Windows painted
// in software (the software Qt Quick renderer, the tray's widget) give each
// painted region to the server in memory shared with it, and before Qt paints
// into that memory again it waits for the server to be done with it: a round
// trip, and two wake-ups, for every frame that redraws a place the last one
// drew, which is every frame of a wipe, the level bars or the tray's
// equaliser. Sent over the connection instead, the few kilobytes such a frame
// changes cost no more CPU in the app or the server, without the round trip.
// Qt chooses when it connects; a user's own choice stays. Only Qt's X11
// platform reads it. Main thread.
class X11Painting {
public:
    // Before the application is made.
    void prepareBeforeApplication();
    // Once the application has connected: the programs it starts make their
    // own choice.
    void connected();

private:
    bool setHere_ = false;
};

} // namespace larkspin
