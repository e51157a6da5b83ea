#include "playback/GstVideoLoop.h"

#include "core/async/NextTurn.h"
#include "playback/GstBusRelay.h"
#include "playback/VideoCoverPolicy.h"

#include <gst/gst.h>

#include <algorithm>
#include <climits>

namespace larkspin {

namespace {

// playbin's GstPlayFlags: the picture only, straight from the decoder into
// our chain, with no audio or subtitles.
constexpr guint kPlayFlagVideo = 1U << 0;
constexpr guint kPlayFlagNativeVideo = 1U << 6;

// Scaling comes first, at the decoder's format, and conversion to RGBx only
// at the final size (about half the work of converting first). The size
// filter sits right after the scaler: when the size changes, the element
// that must produce it is the one that renegotiates, and a picture already
// on its way at the old size is still scaled to the new one (a converter
// between them cannot resize and would stop the stream). The sink keeps only
// the newest frame: a late frame is dropped, never queued.
constexpr char kVideoChain[] =
    "videoscale name=scale add-borders=false ! capsfilter name=size caps=video/x-raw,pixel-aspect-ratio=1/1"
    " ! videoconvert ! capsfilter caps=video/x-raw,format=RGBx"
    " ! appsink name=frames max-buffers=1 drop=true emit-signals=true";

QSize pictureSize(const GstCaps* caps)
{
    if (caps == nullptr || gst_caps_get_size(caps) == 0) {
        return {};
    }
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (!gst_structure_get_int(structure, "width", &width) || !gst_structure_get_int(structure, "height", &height)) {
        return {};
    }
    return {width, height};
}

} // namespace

// What runs on GStreamer's streaming threads.
struct GstVideoLoopStreaming {
    // The decoder's picture reaches our scaler: its size (in square pixels)
    // sets the cover size before the scaler settles its output.
    static GstPadProbeReturn onEvent(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
            return GST_PAD_PROBE_OK;
        }
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        QSize size = pictureSize(caps);
        int numerator = 1;
        int denominator = 1;
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        if (gst_structure_get_fraction(structure, "pixel-aspect-ratio", &numerator, &denominator) && numerator > 0
            && denominator > 0 && numerator != denominator) {
            size.setWidth(int(std::clamp<qint64>(qint64(size.width()) * numerator / denominator, 1, INT_MAX)));
        }
        auto* self = static_cast<GstVideoLoop*>(data);
        {
            const std::lock_guard lock(self->mutex_);
            self->sourceSize_ = size;
        }
        self->applyCoverSize();
        return GST_PAD_PROBE_OK;
    }

    // A paused video shows its first picture too: the one it prerolled.
    static GstFlowReturn onPreroll(GstElement* sink, gpointer data) { return take(sink, "pull-preroll", data); }
    static GstFlowReturn onSample(GstElement* sink, gpointer data) { return take(sink, "pull-sample", data); }

    static GstFlowReturn take(GstElement* sink, const char* pull, gpointer data)
    {
        GstSample* sample = nullptr;
        g_signal_emit_by_name(sink, pull, &sample);
        if (sample == nullptr) {
            return GST_FLOW_OK;
        }
        const QSize size = pictureSize(gst_sample_get_caps(sample));
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer != nullptr && !size.isEmpty() && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const qsizetype stride = qsizetype(map.size) / size.height();
            if (stride >= qsizetype(size.width()) * 4) {
                // A copy: the buffer goes back to its pool at once.
                QImage frame = QImage(map.data, size.width(), size.height(), stride, QImage::Format_RGBX8888).copy();
                gst_buffer_unmap(buffer, &map);
                static_cast<GstVideoLoop*>(data)->deliver(std::move(frame));
            } else {
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

GstVideoLoop::GstVideoLoop(const QByteArray& uri, QObject* parent) : QObject(parent)
{
    if (!gstreamerReady()) {
        onNextTurn(this, [this] { fail(); });
        return;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* silence = gst_element_factory_make("fakesink", nullptr);
    GError* error = nullptr;
    GstElement* chain = gst_parse_bin_from_description(kVideoChain, TRUE, &error);
    g_clear_error(&error);
    if (playbin == nullptr || silence == nullptr || chain == nullptr) {
        for (GstElement* element : {playbin, silence, chain}) {
            if (element != nullptr) {
                gst_object_unref(element);
            }
        }
        onNextTurn(this, [this] { fail(); });
        return;
    }
    pipeline_ = playbin;
    sizeFilter_ = gst_bin_get_by_name(GST_BIN(chain), "size");
    GstElement* scale = gst_bin_get_by_name(GST_BIN(chain), "scale");
    GstPad* scaleInput = gst_element_get_static_pad(scale, "sink");
    gst_pad_add_probe(scaleInput, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &GstVideoLoopStreaming::onEvent, this, nullptr);
    gst_object_unref(scaleInput);
    gst_object_unref(scale);
    GstElement* frames = gst_bin_get_by_name(GST_BIN(chain), "frames");
    g_signal_connect(frames, "new-sample", G_CALLBACK(&GstVideoLoopStreaming::onSample), this);
    g_signal_connect(frames, "new-preroll", G_CALLBACK(&GstVideoLoopStreaming::onPreroll), this);
    gst_object_unref(frames);
    // The audio sink and the mute only guard: without the audio flag no
    // sound is decoded at all.
    g_object_set(playbin, "flags", kPlayFlagVideo | kPlayFlagNativeVideo, "video-sink", chain, "audio-sink", silence,
                 "mute", TRUE, "uri", uri.constData(), nullptr);
    relay_ = std::make_unique<GstBusRelay>(playbin, *this,
                                           GstBusRelay::Reports{
                                               .ready = [this] { onReady(); },
                                               .failed = [this] { fail(); },
                                               .ended = [this] { onEnded(); },
                                           });
    if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        onNextTurn(this, [this] { fail(); });
    }
}

GstVideoLoop::~GstVideoLoop()
{
    if (pipeline_ == nullptr) {
        return;
    }
    // Stopping joins the streaming threads: no frame or probe is under way
    // once the members they reach go.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    relay_.reset();
    gst_object_unref(sizeFilter_);
    gst_object_unref(pipeline_);
}

void GstVideoLoop::play()
{
    wantsPlaying_ = true;
    if (pipeline_ != nullptr && !failed_) {
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
}

void GstVideoLoop::pause()
{
    wantsPlaying_ = false;
    if (pipeline_ != nullptr && !failed_) {
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    }
}

void GstVideoLoop::setTargetSize(QSize pixels)
{
    {
        const std::lock_guard lock(mutex_);
        targetSize_ = pixels;
    }
    applyCoverSize();
}

QImage GstVideoLoop::takeFrame()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(frame_, QImage());
}

void GstVideoLoop::deliver(QImage frame)
{
    {
        const std::lock_guard lock(mutex_);
        frame_ = std::move(frame);
    }
    if (!frameReported_.exchange(true)) {
        onNextTurn(this, [this] {
            frameReported_ = false;
            emit frameReady();
        });
    }
}

void GstVideoLoop::applyCoverSize()
{
    // Held while the filter changes, so two threads cannot leave an older
    // size in place.
    const std::lock_guard lock(mutex_);
    const QSize size = VideoCoverPolicy::coverSize(sourceSize_, targetSize_);
    if (size.isEmpty() || size == appliedSize_ || sizeFilter_ == nullptr) {
        return;
    }
    appliedSize_ = size;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT,
                                        size.height(), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(sizeFilter_, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

void GstVideoLoop::onReady()
{
    if (readyOnce_) {
        return; // every flushing seek ends with another one
    }
    readyOnce_ = true;
    // A file that opens but holds no picture (a song) is no video.
    gint pictures = 0;
    g_object_get(pipeline_, "n-video", &pictures, nullptr);
    if (pictures <= 0) {
        fail();
    }
}

void GstVideoLoop::onEnded()
{
    if (failed_) {
        return;
    }
    ++loops_;
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, 0);
}

void GstVideoLoop::fail()
{
    if (failed_) {
        return;
    }
    failed_ = true;
    emit failed();
}

} // namespace larkspin
