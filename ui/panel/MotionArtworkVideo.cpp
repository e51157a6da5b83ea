/*
 * Plays a looping video inside a Qt Quick item. setUrl() leads to load(), which replaces the
 * pipeline; its frameReady signal makes takeFrame() store the newest image and ask for a repaint,
 * and updatePaintNode() turns that image into a texture. frame_ and frameChanged_ are the
 * hand-over between the two threads, which works because the item's thread is blocked while the
 * node is updated.
 */
#include "ui/panel/MotionArtworkVideo.h"

#include "core/async/NextTurn.h"
#include "playback/GstVideoLoop.h"
#include "playback/VideoCoverPolicy.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QUrl>

#include <cmath>

namespace larkspin {

MotionArtworkVideo::MotionArtworkVideo(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

MotionArtworkVideo::~MotionArtworkVideo() = default;

void MotionArtworkVideo::setUrl(const QString& url)
{
    if (url == url_) {
        return;
    }
    url_ = url;
    load();
    emit urlChanged();
}

void MotionArtworkVideo::setPlaying(bool playing)
{
    if (playing == playing_) {
        return;
    }
    playing_ = playing;
    // With no pipeline the wish is only remembered; load() reads playing_ when it makes one.
    if (loop_) {
        playing_ ? loop_->play() : loop_->pause();
    }
    emit playingChanged();
}

void MotionArtworkVideo::load()
{
    loop_.reset();
    ++generation_;
    failureReported_ = false;
    // With a null frame the next updatePaintNode() deletes its node, so the old video's last
    // picture does not stay on screen.
    frame_ = QImage();
    frameChanged_ = true;
    update();
    if (url_.isEmpty()) {
        return;
    }
    const QUrl address(url_);
    if (!VideoCoverPolicy::playableAddress(address)) {
        // Reported on the next turn, like a pipeline's own failure, and only
        // while this address is still the one asked for.
        onNextTurn(this, [this, generation = generation_] {
            // If a bad address is loaded as generation 5 and another follows as 6 before the next
            // turn, 5 no longer matches and nothing is reported.
            if (generation == generation_) {
                reportFailure();
            }
        });
        return;
    }
    loop_ = std::make_unique<GstVideoLoop>(address.toEncoded());
    // Connected and sized before play(), so no early frame or failure is missed.
    connect(loop_.get(), &GstVideoLoop::frameReady, this, &MotionArtworkVideo::takeFrame);
    connect(loop_.get(), &GstVideoLoop::failed, this, &MotionArtworkVideo::reportFailure);
    updateTargetSize();
    if (playing_) {
        loop_->play();
    }
}

void MotionArtworkVideo::reportFailure()
{
    if (failureReported_) {
        return;
    }
    failureReported_ = true;
    emit failed();
}

void MotionArtworkVideo::takeFrame()
{
    if (!loop_) {
        return;
    }
    QImage frame = loop_->takeFrame();
    // Nothing new to take: the previous frame stays on screen.
    if (frame.isNull()) {
        return;
    }
    frame_ = std::move(frame);
    frameChanged_ = true;
    ++framesTaken_;
    update();
}

void MotionArtworkVideo::updateTargetSize()
{
    if (!loop_) {
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The pipeline scales to physical pixels, rounded up so the frame is not smaller than the
    // item: a width of 150.5 at ratio 1.5 gives 225.75, so 226.
    loop_->setTargetSize(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
}

void MotionArtworkVideo::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs neither a new frame size nor a repaint.
    if (newGeometry.size() != oldGeometry.size()) {
        updateTargetSize();
        update();
    }
}

void MotionArtworkVideo::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Both a new window and a new pixel ratio change the physical size while the item's own
    // geometry stays the same.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        updateTargetSize();
    }
}

// Runs on the render thread while this thread waits: the upload of the
// newest frame is the scene graph's, the crop only a source rectangle.
QSGNode* MotionArtworkVideo::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (frame_.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it is given another or is destroyed, so uploads do not
        // pile up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even if this frame was already uploaded to a node deleted
        // since, as when the item shrank to nothing and grew again.
        frameChanged_ = true;
    }
    if (frameChanged_) {
        frameChanged_ = false;
        node->setTexture(window()->createTextureFromImage(frame_));
    }
    node->setRect(boundingRect());
    node->setSourceRect(VideoCoverPolicy::centreCrop(frame_.size(), size()));
    return node;
}

} // namespace larkspin
