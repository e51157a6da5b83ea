#pragma once

namespace larkspin {

// Registers the chrome's C++ singletons (Motion, Typography, SymbolCatalog,
// BrandMarks, SourceTiles, and the settings design's SetupTokens,
// SettingsDesign, SettingsTint) and the source button's SourceSwitcherMachine
// under the QML module "Larkspin" 1.0 and loads the bundled symbol fonts.
// Call once, after the QGuiApplication exists and before any QML is loaded;
// later calls do nothing.
void registerChromeTypes();

} // namespace larkspin
