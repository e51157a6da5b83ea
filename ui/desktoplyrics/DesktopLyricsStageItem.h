#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QQuickItem>

#include "core/async/Clock.h"
#include "desktoplyrics/LayerNode.h"

#include <atomic>

namespace larkspin {

// Draws a desktop-lyrics layer tree with Qt Quick's scene graph, as the
// tree presents itself at the shared media time. Frames come only while
// something changes: after each one the item removes the animations that
// have ended (their completions run here, on the GUI thread), then asks
// for the next frame through the clock at the highest preferred rate of
// the running animations (held to the software pace where the software
// renderer draws), or wakes when the first waiting one begins; a still
// tree asks for nothing. The scene graph's sync only reads the tree.
class DesktopLyricsStageItem final : public QQuickItem {
    Q_OBJECT
public:
    // `media` is (a copy of) the renderer's: animations begin in its time.
    DesktopLyricsStageItem(Clock& clock, const MediaClock& media, QQuickItem* parent = nullptr);
    ~DesktopLyricsStageItem() override;

    // The renderer's root layer; its bounds are the stage in points, y up.
    void setRoot(LayerPtr root);
    // The renderer changed the tree: a frame shows it.
    void treeChanged();

    // Frames asked for since the item was made, frames the scene graph
    // synced and textures it made (for tests and the bench).
    int framesAsked() const { return framesAsked_; }
    int framesSynced() const { return framesSynced_.load(); }
    int texturesMade() const { return texturesMade_.load(); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void askFrame();
    void afterFrame(double mediaTime);

    Clock& clock_;
    const MediaClock media_;
    LayerPtr root_;
    Clock::TimerHandle nextFrame_;
    int framesAsked_ = 0;
    std::atomic<int> framesSynced_{0};
    std::atomic<int> texturesMade_{0};
    // A frame was asked for and not synced yet: another ask adds nothing.
    std::atomic<bool> frameAsked_{false};
    // Learnt from the scene at each sync.
    std::atomic<bool> drawsInSoftware_{false};
};

} // namespace larkspin
