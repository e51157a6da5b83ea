#pragma once

#include <QObject>

#include <functional>

using GstElement = struct _GstElement;

namespace larkspin {

// Whether GStreamer could be started in this process; tried once.
bool gstreamerReady();

// Hears a pipeline's bus on GStreamer's threads and hands the reports
// that matter to `receiver`'s thread on a later turn; every message is
// dropped, so nothing (tag lists, covers) piles up on the bus. Reports
// already posted die with the receiver. Destroy the relay only once the
// pipeline is in the NULL state, which joins its streaming threads.
class GstBusRelay {
public:
    struct Reports {
        std::function<void()> ready;  // an asynchronous state change completed (prerolled, a seek done)
        std::function<void()> failed; // an error
        std::function<void()> ended;  // the end of the stream
        // The stream's length is known now, or changed: a stream may start
        // before its parser has learned it.
        std::function<void()> lengthChanged;
    };

    GstBusRelay(GstElement* pipeline, QObject& receiver, Reports reports);
    ~GstBusRelay();
    GstBusRelay(const GstBusRelay&) = delete;
    GstBusRelay& operator=(const GstBusRelay&) = delete;

private:
    friend struct GstBusRelayHandler;

    GstElement* pipeline_;
    QObject& receiver_;
    Reports reports_;
};

} // namespace larkspin
