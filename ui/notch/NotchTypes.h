#pragma once

namespace larkspin {

// Makes NotchPlayerViewModel's Animation names readable in QML under
// "Larkspin" 1.0; the pill's model itself comes from the notch controller.
// Call before the first engine imports the module.
void registerNotchTypes();

} // namespace larkspin
