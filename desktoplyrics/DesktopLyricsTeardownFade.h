#pragma once

#include "core/async/Clock.h"

#include <functional>
#include <memory>

namespace larkspin {

class DesktopLyricsRendering;
class DesktopStageWindow;

// A stage that fades out while desktop lyrics are switched off. It owns the
// window it closes, so the fade always ends with the window closed, even
// when the controller that started it is gone by then. Main thread.
namespace DesktopLyricsTeardownFade {

// After `wait` the renderer is cleared and the window ordered out and
// closed; then `finished` is told the animations that were still running.
void start(std::shared_ptr<DesktopStageWindow> window, std::shared_ptr<DesktopLyricsRendering> renderer,
           Clock& clock, Clock::Duration wait, std::function<void(int animations)> finished);

} // namespace DesktopLyricsTeardownFade

} // namespace larkspin
