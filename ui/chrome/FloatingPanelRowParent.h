#pragma once

#include "ui/chrome/FloatingRowWindow.h"

#include <QPointer>

namespace larkspin {

class FloatingPanel;

// The player panel's window as the floating row's parent. A child of the
// panel's window: it goes with it.
class FloatingPanelRowParent final : public FloatingRowParent {
    Q_OBJECT
public:
    explicit FloatingPanelRowParent(FloatingPanel& panel);

    FrameRect frame() const override;
    bool isVisible() const override;
    int level() const override;
    std::optional<FrameRect> screenVisibleFrame() const override;
    // The panel is cut to its shape exactly where nothing composites.
    bool isComposited() const override;
    QWindow* window() const override;

private:
    FloatingPanel& panel_;
};

} // namespace larkspin
