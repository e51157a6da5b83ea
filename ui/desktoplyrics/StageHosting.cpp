#include "ui/desktoplyrics/StageHosting.h"

#include "desktoplyrics/DesktopLyricsCinemaRenderer.h"
#include "ui/desktoplyrics/DesktopLyricsStageItem.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace larkspin {

DesktopStageFactory::Stage hostedStage(std::unique_ptr<DesktopStageWindow> window, QQuickWindow& quickWindow,
                                       const std::function<void(QQuickItem& item)>& host, Clock& clock,
                                       std::function<void(const QString& line)> log)
{
    auto renderer = std::make_unique<DesktopLyricsCinemaRenderer>(clock, std::move(log));
    // The window owns the item; the item shares the tree and the media time,
    // so either may go first.
    auto* item = new DesktopLyricsStageItem(clock, renderer->mediaClock());
    item->setParent(quickWindow.contentItem());
    item->setRoot(renderer->rootLayer());
    renderer->setTreeChanged([item = QPointer(item)] {
        if (item) {
            item->treeChanged();
        }
    });
    host(*item);
    return DesktopStageFactory::Stage{std::move(window), std::move(renderer)};
}

} // namespace larkspin
