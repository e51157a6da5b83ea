#pragma once

namespace larkspin {

// Who needs lyrics now; the engine works only while one is registered.
enum class LyricsConsumer { panel, notch, desktop };

} // namespace larkspin
