#include "playback/GstItemPipeline.h"

#include "core/async/NextTurn.h"
#include "playback/GstBusRelay.h"

#include <gst/gst.h>

#include <cmath>
#include <cstring>

namespace larkspin {

namespace {

// playbin's GstPlayFlags: audio only. Leaving out its soft volume (and video,
// so an embedded cover is never decoded as a picture stream) is what keeps
// a looping queue from leaking; our chain carries the volume instead.
constexpr guint kPlayFlagAudio = 1U << 1;

// Every address a pipeline is given is a file or this machine's stream
// relay. The http source takes http_proxy from the environment as it is,
// loopback included and no_proxy unread, so it is told to connect directly.
void connectDirectly(GstElement*, GstElement* source, gpointer)
{
    GstElementFactory* factory = gst_element_get_factory(source);
    if (factory != nullptr && std::strcmp(GST_OBJECT_NAME(factory), "souphttpsrc") == 0) {
        g_object_set(source, "proxy", "direct://", nullptr);
    }
}

// scaletempo keeps the pitch at another speed (the sink alone would play
// higher and faster); without the element the speed still changes.
GstElement* makeSinkChain()
{
    for (const char* description :
         {"audioconvert ! scaletempo ! audioconvert ! volume name=gain ! audioconvert ! audioresample ! autoaudiosink",
          "volume name=gain ! audioconvert ! audioresample ! autoaudiosink"}) {
        GError* error = nullptr;
        GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
        // A missing element still gives a bin, with the element left out.
        const bool whole = error == nullptr;
        g_clear_error(&error);
        if (sink != nullptr && whole) {
            return sink;
        }
        if (sink != nullptr) {
            gst_object_unref(sink);
        }
    }
    return nullptr;
}

qint64 toNanoseconds(double seconds)
{
    return qint64(std::llround(seconds * double(GST_SECOND)));
}

} // namespace

GstItemPipeline::GstItemPipeline(const QByteArray& uri, double volume, double rate, QObject* parent)
    : QObject(parent), volume_(volume), rate_(rate)
{
    if (!gstreamerReady()) {
        onNextTurn(this, [this] { emit failed(); });
        return;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = makeSinkChain();
    if (playbin == nullptr || sink == nullptr) {
        if (playbin != nullptr) {
            gst_object_unref(playbin);
        }
        if (sink != nullptr) {
            gst_object_unref(sink);
        }
        onNextTurn(this, [this] { emit failed(); });
        return;
    }
    pipeline_ = playbin;
    gain_ = gst_bin_get_by_name(GST_BIN(sink), "gain");
    g_object_set(playbin, "flags", kPlayFlagAudio, "audio-sink", sink, "uri", uri.constData(), nullptr);
    g_object_set(gain_, "volume", volume_, nullptr);
    g_signal_connect(playbin, "source-setup", G_CALLBACK(&connectDirectly), nullptr);
    relay_ = std::make_unique<GstBusRelay>(playbin, *this,
                                           GstBusRelay::Reports{
                                               .ready = [this] { onReady(); },
                                               .failed = [this] { emit failed(); },
                                               .ended = [this] { emit ended(); },
                                               .lengthChanged = [this] { emit lengthChanged(); },
                                           });
    // Paused: the file is opened and prerolled, ready to start at once.
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        onNextTurn(this, [this] { emit failed(); });
    }
}

GstItemPipeline::~GstItemPipeline()
{
    if (pipeline_ == nullptr) {
        return;
    }
    // Stopping joins the streaming threads, so no report is under way once
    // the handler goes; the reports already posted die with this object.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    relay_.reset();
    gst_object_unref(gain_);
    gst_object_unref(pipeline_);
}

void GstItemPipeline::play()
{
    standingBy_ = false;
    if (pipeline_ == nullptr) {
        return;
    }
    if (!prepared_ && (pendingSeekNs_ || rate_ != 1.0)) {
        // Going straight to playing would let the file's opening be heard
        // at normal speed (or from its start) until the bus's report of the
        // preparation reached this thread, late on a loaded machine.
        playOnceSought_ = true;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        return;
    }
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

void GstItemPipeline::standBy()
{
    standingBy_ = true;
    playOnceSought_ = false;
    if (pipeline_ != nullptr && prepared_) {
        prepared_ = false;
        gst_element_set_state(pipeline_, GST_STATE_READY);
    }
}

void GstItemPipeline::pause()
{
    playOnceSought_ = false;
    if (pipeline_ != nullptr) {
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    }
}

std::optional<double> GstItemPipeline::position() const
{
    if (seekingToNs_) {
        return double(*seekingToNs_) / double(GST_SECOND);
    }
    gint64 at = 0;
    if (pipeline_ == nullptr || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at) || at < 0) {
        return std::nullopt;
    }
    return double(at) / double(GST_SECOND);
}

std::optional<double> GstItemPipeline::duration() const
{
    gint64 length = 0;
    if (pipeline_ == nullptr || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) || length < 0) {
        return std::nullopt;
    }
    return double(length) / double(GST_SECOND);
}

void GstItemPipeline::onReady()
{
    if (prepared_) {
        seekingToNs_.reset();
        return; // every flushing seek ends with another ASYNC_DONE
    }
    if (standingBy_) {
        // The file opened; the seek and the rate wait for the preparation
        // that play() starts.
        gst_element_set_state(pipeline_, GST_STATE_READY);
        emit ready();
        return;
    }
    prepared_ = true;
    if (pendingSeekNs_ || rate_ != 1.0) {
        seekTo(std::exchange(pendingSeekNs_, std::nullopt));
    }
    if (std::exchange(playOnceSought_, false)) {
        // The state change waits for the seek's own preparation.
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    emit ready();
}

void GstItemPipeline::seek(double seconds)
{
    if (!prepared_) {
        pendingSeekNs_ = toNanoseconds(seconds);
        return;
    }
    seekTo(toNanoseconds(seconds));
}

void GstItemPipeline::setRate(double rate)
{
    rate_ = rate;
    if (prepared_) {
        seekTo(std::nullopt);
    }
}

// A flushing seek to `nanoseconds` (the current position when empty) that
// also sets the rate: GStreamer changes speed only through a seek.
void GstItemPipeline::seekTo(std::optional<qint64> nanoseconds)
{
    if (pipeline_ == nullptr) {
        return;
    }
    gint64 at = nanoseconds.value_or(0);
    if (!nanoseconds && !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &at)) {
        at = 0;
    }
    if (gst_element_seek(pipeline_, rate_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, at, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)
        && nanoseconds) {
        // A new speed seeks to where the item is: its position goes on as it was.
        seekingToNs_ = at;
    }
}

void GstItemPipeline::setVolume(double volume)
{
    volume_ = volume;
    if (gain_ != nullptr) {
        g_object_set(gain_, "volume", volume, nullptr);
    }
}

bool GstItemPipeline::isMuted() const
{
    gboolean muted = FALSE;
    if (gain_ != nullptr) {
        g_object_get(gain_, "mute", &muted, nullptr);
    }
    return muted != FALSE;
}

} // namespace larkspin
