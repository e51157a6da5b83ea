#pragma once

namespace larkspin {

// Whether a settings page waits for setup before it shows its cards. A
// settings window the user asked for over the first-run card shows them at
// once: its pages would otherwise stand empty until the card is done.
enum class SetupGate { untilSetupDone, open };

} // namespace larkspin
