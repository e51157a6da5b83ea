#include "ui/desktoplyrics/DesktopLyricsStageItem.h"

#include "ui/desktoplyrics/DesktopLyricsStageDrawing.h"
#include "ui/desktoplyrics/DesktopLyricsStageScene.h"

#include <QQuickWindow>

#include <chrono>
#include <cmath>

namespace larkspin {

DesktopLyricsStageItem::DesktopLyricsStageItem(Clock& clock, const MediaClock& media, QQuickItem* parent)
    : QQuickItem(parent), clock_(clock), media_(media)
{
    setFlag(ItemHasContents);
}

DesktopLyricsStageItem::~DesktopLyricsStageItem() = default;

void DesktopLyricsStageItem::setRoot(LayerPtr root)
{
    root_ = std::move(root);
    askFrame();
}

void DesktopLyricsStageItem::treeChanged()
{
    askFrame();
}

void DesktopLyricsStageItem::askFrame()
{
    nextFrame_.cancel();
    if (!frameAsked_.exchange(true))
        ++framesAsked_;
    update();
}

QSGNode* DesktopLyricsStageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* scene = static_cast<DesktopLyricsStageScene*>(old);
    // A new scene (a new window, or the old one's nodes were let go) makes
    // its textures again.
    const int madeBefore = scene ? scene->texturesMade() : 0;
    if (!scene)
        scene = new DesktopLyricsStageScene(*window());
    const double t = media_.now();
    scene->sync(root_, t);
    texturesMade_ += scene->texturesMade() - madeBefore;
    drawsInSoftware_ = scene->drawsInSoftware();
    frameAsked_ = false;
    ++framesSynced_;
    // Whatever changes the tree runs on the GUI thread, after the sync.
    QMetaObject::invokeMethod(this, [this, t] { afterFrame(t); }, Qt::QueuedConnection);
    return scene;
}

void DesktopLyricsStageItem::afterFrame(double mediaTime)
{
    if (!root_)
        return;
    const LayerPtr root = root_; // a completion may hand over another root
    removeEndedAnimations(*root, mediaTime);
    if (frameAsked_ || root_ != root)
        return; // a completion changed the tree and asked for a frame
    using DesktopLyricsStageDrawing::FramePace;
    const FramePace pace = drawsInSoftware_ ? FramePace::software : FramePace::preferred;
    const std::optional<double> delay = DesktopLyricsStageDrawing::nextFrameDelay(*root, mediaTime, pace);
    if (!delay) {
        nextFrame_.cancel();
        return;
    }
    // The clock counts whole milliseconds: a wake a fraction early finds the
    // animation still waiting and wakes once more.
    const auto ms = std::max<std::int64_t>(1, std::llround(*delay * 1000));
    nextFrame_ = clock_.after(Clock::Duration(ms), [this] { askFrame(); });
}

} // namespace larkspin
