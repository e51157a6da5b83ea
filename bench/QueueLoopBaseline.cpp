// The baseline for bench/measure-queue-memory: a bare Qt program that plays
// the given files over and over, one media player and audio output per file
// as the app makes them, and prints its resident memory after each pass.
// What it grows by is Qt Multimedia's and GStreamer's own; the app's growth
// beyond it is ours.
//   bench_QueueLoopBaseline <file>...
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QUrl>

#include <cstdio>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_QueueLoopBaseline <file>...\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    qsizetype index = 0;
    int pass = 0;
    QMediaPlayer* player = nullptr;
    QAudioOutput* output = nullptr;
    std::function<void()> playNext = [&] {
        if (player != nullptr) {
            player->disconnect();
            player->stop();
            player->deleteLater();
            output->deleteLater();
        }
        if (index == files.size()) {
            index = 0;
            ++pass;
            std::printf("pass %d at %lld s: %ld kB\n", pass, (long long)(clock.elapsed() / 1000), residentKb());
            std::fflush(stdout);
        }
        player = new QMediaPlayer(&app);
        output = new QAudioOutput(&app);
        output->setVolume(0.1f);
        player->setAudioOutput(output);
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &app, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
                QMetaObject::invokeMethod(&app, playNext, Qt::QueuedConnection);
            }
        });
        player->setSource(QUrl::fromLocalFile(files[index++]));
        player->play();
    };
    playNext();
    return app.exec();
}
