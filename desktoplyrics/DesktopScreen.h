#pragma once

#include "core/FrameRect.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace larkspin {

// One screen as the desktop lyrics plan with it, frames in bottom-left
// coordinates (FrameRect). The first screen of a list is the main one.
struct DesktopScreen {
    std::optional<std::uint32_t> displayID; // DesktopLyricsDisplay::displayID; none for a nameless screen
    QString name;
    FrameRect frame;
    FrameRect visibleFrame; // without panels and docks
    double safeAreaTop = 0;
    double scale = 1; // device pixels per point

    bool operator==(const DesktopScreen&) const = default;
};

// The screens, main one first. Emits changed() whenever a screen comes, goes
// or changes its geometry, which the stage watcher treats as a display
// reconfiguration.
class DesktopScreenList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopScreenList() override = default;

    virtual QList<DesktopScreen> screens() const = 0;

signals:
    void changed();
};

} // namespace larkspin
