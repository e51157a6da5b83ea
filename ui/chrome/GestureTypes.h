#pragma once

namespace larkspin {

// Registers QML's doors to the swipe hint's and the volume read-out's rules
// (the singletons SwipeHint and VolumeHud of the module "Larkspin" 1.0).
// Call before any QML is loaded; later calls do nothing.
void registerGestureTypes();

} // namespace larkspin
