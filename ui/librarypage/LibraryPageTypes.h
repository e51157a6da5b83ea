#pragma once

namespace larkspin {

// Registers the library page's C++ types with the "Larkspin" module; runs
// once, before the first engine imports the module.
void registerLibraryPageTypes();

} // namespace larkspin
