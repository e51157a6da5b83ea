// What the artwork layout's motion video costs while it plays, beside bare
// baselines from the same run:
//   - the main thread: its CPU time per frame it takes and draws, against
//     the same window's main thread with no video over the same time;
//   - the whole process: its CPU share, against a bare playbin that decodes
//     the same file into a fakesink (decoding alone, no scaling or copies).
//   motion-video-cpu [seconds]   (default 8)
// The video is made at start with gst-launch-1.0 (640x360 VP8, 30 frames a
// second) in a temporary folder; the item is 286 points square, as the
// panel's artwork layout is.
#include "ui/panel/MotionArtworkVideo.h"

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Cost {
    double mainMs = 0;
    double processMs = 0;
};

template <typename F>
Cost measure(int ms, F&& during)
{
    const double main0 = threadCpuMs();
    const double process0 = processCpuMs();
    during(ms);
    return {threadCpuMs() - main0, processCpuMs() - process0};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;
    const int ms = seconds * 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.webm"));
    QProcess launch;
    launch.start(QStringLiteral("gst-launch-1.0"),
                 {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("pattern=ball"),
                  QStringLiteral("num-buffers=300"), QStringLiteral("!"),
                  QStringLiteral("video/x-raw,width=640,height=360,framerate=30/1"), QStringLiteral("!"),
                  QStringLiteral("vp8enc"), QStringLiteral("deadline=1"), QStringLiteral("!"),
                  QStringLiteral("webmmux"), QStringLiteral("!"), QStringLiteral("filesink"),
                  QStringLiteral("location=") + path});
    if (!launch.waitForFinished(120000) || launch.exitCode() != 0) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the video\n");
        return 1;
    }
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();

    QQuickWindow window;
    window.resize(286, 286);
    window.show();
    runFor(500);

    // The window alone.
    const Cost idle = measure(ms, runFor);

    // The motion video over it.
    auto* video = new larkspin::MotionArtworkVideo(window.contentItem());
    video->setSize(QSizeF(286, 286));
    video->setPlaying(true);
    video->setUrl(QString::fromUtf8(uri));
    runFor(500);
    const int framesBefore = video->framesTaken();
    const Cost playing = measure(ms, runFor);
    const int frames = video->framesTaken() - framesBefore;
    delete video;

    // Bare decoding of the same file.
    gst_init(nullptr, nullptr);
    GstElement* bare = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    g_object_set(bare, "uri", uri.constData(), "video-sink", sink, "flags", 1U, nullptr);
    gst_element_set_state(bare, GST_STATE_PLAYING);
    runFor(500);
    const Cost decoding = measure(std::min(ms, 9000), runFor);
    const double decodingMs = decoding.processMs * ms / std::min(ms, 9000);
    gst_element_set_state(bare, GST_STATE_NULL);
    gst_object_unref(bare);

    std::printf("over %d s, %d frames taken (%.1f a second)\n", seconds, frames, frames * 1000.0 / ms);
    std::printf("main thread: %.1f ms with the video, %.1f ms without; %.0f us per frame beyond the bare window\n",
                playing.mainMs, idle.mainMs, frames > 0 ? (playing.mainMs - idle.mainMs) * 1000 / frames : 0.0);
    std::printf("process CPU: %.1f %% with the video, %.1f %% bare playbin decoding the same file; ratio %.2f\n",
                playing.processMs * 100 / ms, decodingMs * 100 / ms,
                decodingMs > 0 ? playing.processMs / decodingMs : 0.0);
    return 0;
}
