#pragma once

namespace larkspin {

// Registers the panel's C++ types with the "Larkspin" 1.0 QML module: the
// model type that MiniPlayerView.qml receives as its `model` property and
// the frame report the measuring scripts read (PanelFrameReport).
void registerPanelTypes();

} // namespace larkspin
