#pragma once

#include "desktoplyrics/DesktopStageWindow.h"

#include <QString>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickWindow;

namespace larkspin {

class Clock;

// A stage's window with a DesktopLyricsCinemaRenderer's layers inside, drawn
// by a DesktopLyricsStageItem in the window's Qt Quick scene: the part of
// making a stage every desktop shares. `host` puts the item in place.
DesktopStageFactory::Stage hostedStage(std::unique_ptr<DesktopStageWindow> window, QQuickWindow& quickWindow,
                                       const std::function<void(QQuickItem& item)>& host, Clock& clock,
                                       std::function<void(const QString& line)> log);

} // namespace larkspin
