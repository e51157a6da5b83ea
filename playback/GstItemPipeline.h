#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

using GstElement = struct _GstElement;

namespace larkspin {

class GstBusRelay;

// One file's GStreamer pipeline: a playbin that decodes audio only, into a
// sink chain of our own that keeps the pitch at any speed and carries the
// volume. It reports, on the thread
// that made it, that the file is ready to play (prerolled), that it failed,
// or that it ended; nothing else the pipeline says is kept.
//
// The volume lives in our own chain rather than in playbin's soft volume:
// GStreamer 1.22's playbin leaks the volume element it makes for each file
// (about 4 kB a file, measured in bench/measure-queue-memory), so a queue
// that loops would grow without end.
class GstItemPipeline final : public QObject {
    Q_OBJECT
public:
    // `uri` is an encoded address: file:// or a loopback http stream.
    GstItemPipeline(const QByteArray& uri, double volume, double rate, QObject* parent = nullptr);
    ~GstItemPipeline() override;

    // False when GStreamer or its playbin could not be had; failed() follows
    // on the next turn.
    bool isValid() const { return pipeline_ != nullptr; }

    void play();
    void pause();
    // Opens and checks the file as usual (ready() or failed() follows), then
    // lets go of the sound device until play(), which prepares it again.
    // For a file that waits its turn: a sound server's stream that is made
    // and left corked keeps counting time, and the first play after a long
    // wait then starts as late as it waited (PulseAudio: a song handed over
    // after a song of 45 s began after 45 s of silence).
    void standBy();
    // Seconds; nothing while the pipeline cannot tell.
    std::optional<double> position() const;
    std::optional<double> duration() const;
    // Before the file is ready the target is kept and sought once it is.
    void seek(double seconds);

    double rate() const { return rate_; }
    void setRate(double rate);
    double volume() const { return volume_; }
    void setVolume(double volume);
    bool isMuted() const;

signals:
    void ready();
    void failed();
    void ended();
    void lengthChanged();

private:
    void onReady();
    void seekTo(std::optional<qint64> nanoseconds);
    GstElement* pipeline_ = nullptr;
    // Hears the bus on GStreamer's threads.
    std::unique_ptr<GstBusRelay> relay_;
    GstElement* gain_ = nullptr; // the volume element of our sink chain
    double volume_ = 1.0;
    double rate_ = 1.0;
    bool prepared_ = false;
    bool standingBy_ = false;
    // Asked to play before the file opened while a speed or a place waits
    // for it: it plays once the seek that sets them is under way.
    bool playOnceSought_ = false;
    std::optional<qint64> pendingSeekNs_;
    // The target of a flushing seek until its ASYNC_DONE: the pipeline's own
    // position reads 0 (or fails) while it flushes.
    std::optional<qint64> seekingToNs_;
};

} // namespace larkspin
