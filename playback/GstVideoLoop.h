#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>

using GstElement = struct _GstElement;

namespace larkspin {

class GstBusRelay;

// One video played silently and endlessly: a playbin that decodes the
// picture only (no audio, no subtitles) into frames of RGBA pixels, scaled on
// GStreamer's threads to cover the size asked for (VideoCoverPolicy), so that
// the thread that shows them only takes the newest. At its end it starts
// again from the beginning. Reports come on the thread that made it.
class GstVideoLoop final : public QObject {
    Q_OBJECT
public:
    // `uri`: an encoded file, http or https address.
    explicit GstVideoLoop(const QByteArray& uri, QObject* parent = nullptr);
    // Stops the pipeline (joining its threads) and releases it.
    ~GstVideoLoop() override;

    void play();
    void pause();
    // The size, in pixels, the frames should cover; they follow at once.
    void setTargetSize(QSize pixels);

    // The newest frame not taken yet; a null image when none came since.
    QImage takeFrame();
    // Times the video started again from its beginning.
    int loops() const { return loops_; }

signals:
    // A frame waits in takeFrame(); one report at a time however many came.
    void frameReady();
    // The address cannot be played (no such file, no picture in it, an error
    // while playing). At most once.
    void failed();

private:
    friend struct GstVideoLoopStreaming;

    void deliver(QImage frame);
    void onReady();
    void onEnded();
    void fail();
    // Sets the scaler's output for the source and target sizes known now.
    void applyCoverSize();

    GstElement* pipeline_ = nullptr;
    GstElement* sizeFilter_ = nullptr;
    std::unique_ptr<GstBusRelay> relay_;
    bool failed_ = false;
    bool readyOnce_ = false;
    bool wantsPlaying_ = false;
    int loops_ = 0;

    // Shared with GStreamer's threads.
    std::mutex mutex_;
    QSize sourceSize_; // square pixels
    QSize targetSize_;
    QSize appliedSize_;
    QImage frame_;
    std::atomic<bool> frameReported_ = false;
};

} // namespace larkspin
