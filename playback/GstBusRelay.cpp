/*
 * Turns the messages a GStreamer pipeline posts into callbacks on a Qt object's thread. The
 * constructor puts a synchronous handler on the pipeline's bus, which runs in whichever thread
 * posts, picks a stored report by message type and queues it. The destructor takes the handler
 * off.
 */
#include "playback/GstBusRelay.h"

#include "core/async/NextTurn.h"

#include <gst/gst.h>

namespace larkspin {

bool gstreamerReady()
{
    // A static initialiser runs once even when threads race here, so a failed start is remembered,
    // not retried.
    static const bool ready = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        g_clear_error(&error);
        return ok;
    }();
    return ready;
}

struct GstBusRelayHandler {
    static GstBusSyncReply handle(GstBus*, GstMessage* message, gpointer data)
    {
        auto* relay = static_cast<GstBusRelay*>(data);
        const std::function<void()>* report = nullptr;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            report = &relay->reports_.ready;
            break;
        case GST_MESSAGE_ERROR:
            report = &relay->reports_.failed;
            break;
        case GST_MESSAGE_EOS:
            report = &relay->reports_.ended;
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            report = &relay->reports_.lengthChanged;
            break;
        default:
            break;
        }
        // A report left unset is skipped: GstVideoLoop gives no lengthChanged, so a duration
        // change there queues nothing.
        if (report != nullptr && *report) {
            // A copy travels, so a report in flight outlives the relay.
            onNextTurn(&relay->receiver_, *report);
        }
        // A dropped message is the handler's to release: kept, it would keep
        // its source, and so the whole pipeline, alive.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
};

GstBusRelay::GstBusRelay(GstElement* pipeline, QObject& receiver, Reports reports)
    : pipeline_(pipeline), receiver_(receiver), reports_(std::move(reports))
{
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &GstBusRelayHandler::handle, this, nullptr);
    gst_object_unref(bus);
}

GstBusRelay::~GstBusRelay()
{
    // The relay holds no reference to the pipeline, so owners must reset it before their own last
    // unref.
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

} // namespace larkspin
