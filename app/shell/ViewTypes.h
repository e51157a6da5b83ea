#pragma once

namespace larkspin {

// Registers the view models' types with the Larkspin QML module. The module
// takes no registrations once any engine has imported it, and the panel, the
// quick-search panel or the settings window may be the first to import it:
// each calls this before it makes its engine.
void registerViewTypes();

} // namespace larkspin
