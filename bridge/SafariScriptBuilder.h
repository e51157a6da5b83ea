#pragma once

#include <QString>

// The AppleScript texts the bridge sends to Safari.
namespace larkspin::SafariScriptBuilder {

// Reloads the first YouTube tab in place; `reloadTarget` is an AppleScript
// expression (a quoted address, or "u" for the tab's own address).
QString wakeScript(const QString& reloadTarget);
// Reloads every YouTube tab in place, once.
QString reloadAllScript();

} // namespace larkspin::SafariScriptBuilder
