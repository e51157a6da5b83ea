// The baseline for bench/measure-queue-memory: a bare GStreamer program that
// plays the given files over and over, one playbin per file as the app's
// player makes them, and prints its resident memory (whole, anonymous and
// file-backed) after each pass. What it grows by is GStreamer's own; the
// app's growth beyond it is ours.
//   queue-loop-baseline [--soft-volume] <file>...
// By default each playbin decodes audio only into a sink chain that carries
// the volume, as the app's player does; with --soft-volume it keeps
// playbin's own flags and volume, whose volume element GStreamer 1.22 leaks
// once per file.
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Resident {
    long totalKb = -1;
    long anonKb = -1;
    long fileKb = -1;
};

Resident resident()
{
    Resident r;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return r;
    }
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            r.totalKb = std::atol(line + 6);
        } else if (std::strncmp(line, "RssAnon:", 8) == 0) {
            r.anonKb = std::atol(line + 8);
        } else if (std::strncmp(line, "RssFile:", 8) == 0) {
            r.fileKb = std::atol(line + 8);
        }
    }
    std::fclose(status);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    std::vector<std::string> files;
    bool softVolume = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soft-volume") == 0) {
            softVolume = true;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: queue-loop-baseline [--soft-volume] <file>...\n");
        return 2;
    }
    const gint64 start = g_get_monotonic_time();
    for (int pass = 1;; ++pass) {
        for (const std::string& file : files) {
            GstElement* playbin = gst_element_factory_make("playbin", nullptr);
            gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
            g_object_set(playbin, "uri", uri, nullptr);
            g_free(uri);
            if (softVolume) {
                g_object_set(playbin, "volume", 0.1, nullptr);
            } else {
                GstElement* sink = gst_parse_bin_from_description(
                    "volume volume=0.1 ! audioconvert ! audioresample ! autoaudiosink", TRUE, nullptr);
                g_object_set(playbin, "flags", 1U << 1, "audio-sink", sink, nullptr);
            }
            gst_element_set_state(playbin, GST_STATE_PLAYING);
            GstBus* bus = gst_element_get_bus(playbin);
            GstMessage* end = gst_bus_timed_pop_filtered(bus, GST_CLOCK_TIME_NONE,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            gst_message_unref(end);
            gst_object_unref(bus);
            gst_element_set_state(playbin, GST_STATE_NULL);
            gst_object_unref(playbin);
        }
        const Resident r = resident();
        std::printf("pass %d at %lld s: %ld kB, anon %ld kB, file %ld kB\n", pass,
                    (long long)((g_get_monotonic_time() - start) / 1000000), r.totalKb, r.anonKb, r.fileKb);
        std::fflush(stdout);
    }
}
