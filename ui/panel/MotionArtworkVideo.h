#pragma once

#include <QImage>
#include <QQuickItem>
#include <QString>

#include <memory>

namespace larkspin {

class GstVideoLoop;

// The motion video over the artwork layout's cover: plays `url` silently and
// endlessly, covering the item and cut at its edges (never letterboxed).
// GStreamer decodes and scales on its own threads; this item only takes the
// newest frame and draws it as a texture. It takes no mouse events, so
// clicks reach what lies behind. Loading the address already loaded does
// nothing; an empty address, or the item going, stops and releases the
// pipeline. An address that cannot be played is reported once through
// failed(), on this thread.
class MotionArtworkVideo : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)

public:
    explicit MotionArtworkVideo(QQuickItem* parent = nullptr);
    ~MotionArtworkVideo() override;

    QString url() const { return url_; }
    void setUrl(const QString& url);
    bool playing() const { return playing_; }
    void setPlaying(bool playing);

    // The pipeline of the loaded address; none while nothing is loaded.
    const GstVideoLoop* pipeline() const { return loop_.get(); }
    // Frames taken since the item was made.
    int framesTaken() const { return framesTaken_; }

signals:
    void urlChanged();
    void playingChanged();
    void failed();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void load();
    void takeFrame();
    void reportFailure();
    void updateTargetSize();

    QString url_;
    bool playing_ = false;
    std::unique_ptr<GstVideoLoop> loop_;
    // Counts loads, so that a failure posted for an earlier address is not
    // taken for the current one's.
    int generation_ = 0;
    bool failureReported_ = false;
    QImage frame_;
    bool frameChanged_ = false;
    int framesTaken_ = 0;
};

} // namespace larkspin
