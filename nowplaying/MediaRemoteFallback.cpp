#include "nowplaying/MediaRemoteFallback.h"

#include "core/InstallLayout.h"
#include "titles/TitleCleaner.h"
#include "core/json/ObjectReader.h"
#include "core/async/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <memory>

namespace larkspin::MediaRemoteFallback {

namespace {

std::optional<QString> locateAdapter()
{
    if (!QCoreApplication::instance()) {
        return std::nullopt;
    }
    const QFileInfo file(InstallLayouts::helperPath(InstallLayouts::ofThisProgram(), QString::fromLatin1(adapterFileName)));
    if (!file.isFile() || !file.isExecutable()) {
        return std::nullopt;
    }
    return file.absoluteFilePath();
}

// One adapter run. Everything happens on the main thread, so the finished
// flag needs no lock: whichever of the exit, the launch failure, the output
// cap and the deadline comes first completes the waiting caller, exactly once.
struct RunState {
    bool finished = false;
    std::optional<QString> result;
    std::coroutine_handle<> waiter;
    QByteArray output;
    Clock::TimerHandle deadline;
    Clock::TimerHandle grace;

    void complete(std::optional<QString> value)
    {
        if (finished) {
            return;
        }
        finished = true;
        result = std::move(value);
        if (auto handle = std::exchange(waiter, nullptr)) {
            handle.resume();
        }
    }
};

struct Completion {
    std::shared_ptr<RunState> state;

    bool await_ready() const noexcept { return state->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    std::optional<QString> await_resume() const { return state->result; }
};

// The adapter's numbers; one of another kind, or not finite, is not there.
std::optional<double> number(const JsonRead::ObjectReader& entry, const char* key)
{
    const std::optional<double> value = entry.lenientNumber(key);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

QString normalisedTitle(const QString& title)
{
    return TitleCleaner::clean(title).toLower().trimmed();
}


const std::optional<QString>& installedProgram()
{
    static const std::optional<QString> program = locateAdapter();
    return program;
}

} // namespace

Adapter installedAdapter(Clock& clock)
{
    return Adapter{installedProgram(), &clock};
}

bool isAvailable()
{
    return installedProgram().has_value();
}

bool isAvailable(const Adapter& adapter)
{
    return adapter.program.has_value() && adapter.clock != nullptr;
}

std::optional<QString> readOutput(const QByteArray& printed)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(printed);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QString trimmed = decoded.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null")) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<SystemNowPlaying> parseSnapshot(const QString& printed)
{
    const Result<QJsonObject> top = JsonRead::parseObject(printed.toUtf8());
    if (!top) {
        return std::nullopt;
    }
    // The entry sits under "payload" when that is an object, else at the top.
    const Result<std::optional<QJsonObject>> payload = JsonRead::object(*top, u"payload");
    const QJsonObject object = payload && *payload ? **payload : *top;
    const JsonRead::ObjectReader entry(object);

    // Keys of another kind read as absent: only the bundle id is required.
    const std::optional<QString> bundle = entry.lenientText("bundleIdentifier");
    if (!bundle) {
        return std::nullopt;
    }
    SystemNowPlaying snapshot;
    snapshot.bundleID = *bundle;
    snapshot.title = entry.lenientText("title").value_or(QString());
    snapshot.artist = entry.lenientText("artist").value_or(QString());
    snapshot.album = entry.lenientText("album").value_or(QString());
    if (const auto duration = number(entry, "duration"); duration && *duration > 0) {
        snapshot.duration = duration;
    }
    auto elapsed = number(entry, "elapsedTimeNow");
    if (!elapsed) {
        elapsed = number(entry, "elapsedTime");
    }
    snapshot.elapsed = std::max(elapsed.value_or(0.0), 0.0);
    if (const std::optional<bool> playing = entry.lenientFlag("playing")) {
        snapshot.isPlaying = *playing;
    } else {
        snapshot.isPlaying = number(entry, "playbackRate").value_or(0.0) > 0;
    }
    return snapshot;
}

bool isSafariBundleID(const QString& bundleID)
{
    return bundleID == QLatin1String("com.apple.Safari") || bundleID == QLatin1String("com.apple.SafariTechnologyPreview")
           || bundleID == QLatin1String("com.apple.WebKit.GPU");
}

bool titlesMatch(const QString& entryTitle, const QString& expectedTitle)
{
    const QString entry = normalisedTitle(entryTitle);
    const QString expected = normalisedTitle(expectedTitle);
    if (entry.isEmpty() || expected.isEmpty()) {
        return false;
    }
    return entry.contains(expected) || expected.contains(entry);
}

QCoro::Task<std::optional<QString>> run(QStringList arguments, double timeout, Adapter adapter)
{
    if (!isAvailable(adapter)) {
        co_return std::nullopt;
    }
    auto state = std::make_shared<RunState>();
    Clock& clock = *adapter.clock;

    // Parented to the application so that a child still running when the
    // program ends is killed and reaped by QProcess's destructor.
    QPointer<QProcess> process = new QProcess(QCoreApplication::instance());
    process->setProgram(*adapter.program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // The process's handlers hold the run until the child is gone, so that
    // the kill after the grace period still happens once the caller has
    // moved on; the timers belong to the run.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [state, process] {
        if (!process) {
            return;
        }
        state->output += process->readAllStandardOutput();
        if (state->output.size() > maxOutputBytes) {
            process->kill();
            state->complete(std::nullopt);
        }
    });
    QObject::connect(process, &QProcess::finished, process, [state, process](int code, QProcess::ExitStatus status) {
        state->deadline.cancel();
        state->grace.cancel();
        if (process) {
            state->output += process->readAllStandardOutput();
            process->deleteLater();
        }
        const bool ok = status == QProcess::NormalExit && code == 0 && state->output.size() <= maxOutputBytes;
        state->complete(ok ? readOutput(state->output) : std::nullopt);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [state, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return; // a crash or a kill still ends in finished
        }
        state->deadline.cancel();
        if (process) {
            process->deleteLater();
        }
        state->complete(std::nullopt);
    });

    const auto limit = std::chrono::milliseconds(
        std::isfinite(timeout) && timeout > 0 ? static_cast<qint64>(std::llround(timeout * 1000.0)) : 0);
    process->start();
    if (!state->finished) {
        // The run owns its deadline (the handle cancels the timer when the
        // run goes), so the timer can point at the run without owning it.
        RunState* s = state.get();
        Clock* clockPtr = &clock;
        state->deadline = clock.after(limit, [s, process, clockPtr] {
            if (!process || process->state() == QProcess::NotRunning) {
                return;
            }
            process->terminate();
            s->grace = clockPtr->after(std::chrono::milliseconds(terminationGraceMs), [process] {
                if (process && process->state() != QProcess::NotRunning) {
                    process->kill();
                }
            });
            s->complete(std::nullopt);
        });
    }

    co_return co_await Completion{state};
}

QCoro::Task<std::optional<SystemNowPlaying>> nowPlayingSnapshot(double timeout, Adapter adapter)
{
    if (!isAvailable(adapter)) {
        co_return std::nullopt;
    }
    const auto printed = co_await run(
        {QStringLiteral("get"), QStringLiteral("--now"), QStringLiteral("--no-artwork")}, timeout, adapter);
    if (!printed) {
        co_return std::nullopt;
    }
    co_return parseSnapshot(*printed);
}

QCoro::Task<bool> sendToSafari(Command command, std::optional<QString> expectedTitle, double timeout,
                               Adapter adapter)
{
    if (!isAvailable(adapter)) {
        co_return false;
    }
    const auto entry = co_await nowPlayingSnapshot(timeout, adapter);
    if (!entry || !isSafariBundleID(entry->bundleID)) {
        co_return false;
    }
    if (expectedTitle && !titlesMatch(entry->title, *expectedTitle)) {
        co_return false;
    }
    const auto reply = co_await run(
        {QStringLiteral("send"), QString::number(static_cast<int>(command))}, timeout, adapter);
    co_return reply.has_value();
}

} // namespace larkspin::MediaRemoteFallback
