/*
 * Builds the hot-key manager, then the dispatcher that works on it, and looks up menu texts
 * through that same manager.
 */
#include "app/shell/ShortcutWiring.h"

#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"

namespace larkspin {

// The log is copied into the lambda, not moved, because the dispatcher still takes s.log below.
ShortcutWiring::ShortcutWiring(Services s)
    : manager_(std::make_unique<GlobalHotKeyManager>(
          s.registrar, [log = s.log](const QString& message) { log(message, QStringLiteral("hotkey")); },
          std::move(s.keyLabels)))
{
    manager_->setNotOffered(s.notOffered);
    dispatcher_ = std::make_unique<HotKeyDispatcher>(s.settings, s.notifications, *manager_, std::move(s.actions),
                                                     std::move(s.log));
}

// Defaulted here because the header only forward-declares GlobalHotKeyManager, and unique_ptr
// needs the complete type to delete it.
ShortcutWiring::~ShortcutWiring() = default;

std::optional<QString> ShortcutWiring::menuShortcut(const QString& actionName) const
{
    const std::optional<HotKeyAction> action = hotKeyActionFromString(actionName);
    if (!action) {
        return std::nullopt;
    }
    const std::optional<HotKeyChord> chord = manager_->effectiveChord(*action);
    return chord ? KeyNamePolicy::menuShortcut(*chord, manager_->keyLabels()) : std::nullopt;
}

} // namespace larkspin
