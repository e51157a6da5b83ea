/*
 * Runs one listening session at a time and reports it as a state. start settles the microphone
 * permission, beginCapture opens the microphone and arms two timers, and a match, a failure, the
 * timeout or cancel ends the session through stopCapture and then setState. Engine callbacks are
 * passed on through onNextTurn with the generation of their session. start and cancel raise
 * generation_, so whatever is left of an earlier session is ignored.
 */
#include "search/ShazamRecognitionService.h"

#include "core/async/NextTurn.h"
#include "logging/LogService.h"

#include <QPointer>

namespace larkspin {

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

std::optional<QUrl> webAddress(const std::optional<QString>& text)
{
    if (!present(text))
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // Only well-formed http and https addresses pass; a file address, for instance, becomes none.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return std::nullopt;
    return url;
}

RecognisedSong songFrom(const SongRecognizerEngine::MatchedItem& item)
{
    RecognisedSong song;
    song.title = item.title.value_or(QString());
    song.artist = item.artist.value_or(QString());
    song.artworkURL = webAddress(item.artworkURL);
    // Copied as it is, so it may be present but empty; RecognitionPlayback checks for both.
    song.appleMusicID = item.appleMusicID;
    song.isrc = item.isrc;
    song.webURL = webAddress(item.webURL);
    return song;
}

} // namespace

ShazamRecognitionService::ShazamRecognitionService(SongRecognizerEngine& engine, Clock& clock, Log log,
                                                   QObject* parent)
    : QObject(parent), engine_(engine), clock_(clock), log_(std::move(log))
{
    // Lets stateChanged carry a State through queued connections.
    qRegisterMetaType<State>();
}

// The timer callbacks hold a plain this, so they are cancelled here together with the capture.
ShazamRecognitionService::~ShazamRecognitionService() { stopCapture(); }

QString ShazamRecognitionService::notAvailableLine()
{
    return QStringLiteral("Song recognition is not available right now.");
}

QString ShazamRecognitionService::notOnThisSystemLine()
{
    return QStringLiteral("Song recognition is not available on this system.");
}

QString ShazamRecognitionService::failureLine(const SongRecognizerEngine::MatcherError& error)
{
    static constexpr int kMatcherNetworkCode = 202;
    // The matcher's code decides first, and urlLoading counts only when there is none. Code 202
    // blames the connection; another code gives the general line even if urlLoading is set.
    if (error.matcherCode)
        return *error.matcherCode == kMatcherNetworkCode
            ? QStringLiteral("Shazam could not be reached. Check your connection.")
            : notAvailableLine();
    if (error.urlLoading)
        return QStringLiteral("Shazam could not be reached. Check your connection.");
    return notAvailableLine();
}

bool ShazamRecognitionService::isBusy() const
{
    return state_.kind == State::Kind::listening || state_.kind == State::Kind::requestingMicrophone;
}

void ShazamRecognitionService::start()
{
    // Waiting for the permission prompt counts as busy too, so a second start doesn't ask twice.
    if (isBusy())
        return;
    const int generation = ++generation_;
    log(QStringLiteral("recognise start"));
    using Authorization = SongRecognizerEngine::Authorization;
    switch (engine_.authorizationStatus()) {
    case Authorization::restricted:
    case Authorization::denied:
        log(QStringLiteral("recognise microphone status=denied"));
        stopCapture();
        setState(State::of(State::Kind::denied));
        return;
    case Authorization::notDetermined: {
        setState(State::of(State::Kind::requestingMicrophone));
        // Goes null when the service is destroyed. It is tested when the engine answers and again
        // on the later turn, as the service may go in between.
        QPointer self(this);
        engine_.requestAccess([self, generation](bool granted) {
            if (!self)
                return;
            onNextTurn(self.data(), [self, generation, granted] {
                // If the user cancelled while the prompt was open, the generation no longer
                // matches and a late grant does not open the microphone.
                if (!self || self->generation_ != generation)
                    return;
                self->log(QStringLiteral("recognise microphone prompt granted=") + flag(granted));
                if (granted) {
                    self->beginCapture(generation);
                } else {
                    self->stopCapture();
                    self->setState(State::of(State::Kind::denied));
                }
            });
        });
        return;
    }
    case Authorization::authorized:
        beginCapture(generation);
        return;
    // Leaves the switch for the lines below it, which report the system as unsupported.
    case Authorization::unsupported:
        break;
    }
    stopCapture();
    setState(State::unavailable(notOnThisSystemLine()));
}

void ShazamRecognitionService::beginCapture(int generation)
{
    // Stays local until it has started, so capture_ holds only a capture whose start succeeded.
    auto capture = std::make_unique<MicrophoneCapture>(engine_);
    QPointer self(this);
    capture->setCallbacks(
        [self, generation](float level) {
            if (!self)
                return;
            onNextTurn(self.data(), [self, generation, level] {
                // Checked on delivery, because a level queued before stopCapture would otherwise
                // move the meter again after its return to 0.
                if (self && self->generation_ == generation && self->state_.kind == State::Kind::listening)
                    self->setInputLevel(level);
            });
        },
        [self, generation](const SongRecognizerEngine::MatchEvent& event) {
            if (!self)
                return;
            onNextTurn(self.data(), [self, generation, event] {
                if (self)
                    self->handleResult(event, generation);
            });
        });
    if (const auto failure = capture->start()) {
        log(QStringLiteral("recognise capture failed detail=") + failure->detail);
        // This capture is not in capture_ yet, so the stopCapture below can't reach it and it has
        // to be stopped here.
        capture->stop();
        const QString reason = failure->error == MicrophoneCapture::CaptureError::noMicrophone
            ? QStringLiteral("No microphone found.")
            : notAvailableLine();
        stopCapture();
        setState(State::unavailable(reason));
        return;
    }
    capture_ = std::move(capture);
    startedAt_ = clock_.now();
    setState(State::listening(0));
    log(QStringLiteral("recognise listening format=%1/%2 timeout=%3s")
            .arg(qint64(MicrophoneCapture::kTargetSampleRate))
            .arg(MicrophoneCapture::kTargetChannels)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(kTimeout).count()));
    // tick arms itself again each time, while the timeout is armed once per session. Both carry
    // the generation, so they do nothing if the session has ended by the time they fire.
    tickTimer_ = clock_.after(kTick, [this, generation] { tick(generation); });
    timeoutTimer_ = clock_.after(kTimeout, [this, generation] { timeout(generation); });
}

void ShazamRecognitionService::tick(int generation)
{
    if (generation_ != generation || state_.kind != State::Kind::listening)
        return;
    // Measured from the start time rather than added up per tick, so late ticks cause no drift. A
    // count of 2500 gives 2.5.
    const double elapsed = startedAt_ ? double((clock_.now() - *startedAt_).count()) / 1000.0 : 0.0;
    setState(State::listening(elapsed));
    tickTimer_ = clock_.after(kTick, [this, generation] { tick(generation); });
}

void ShazamRecognitionService::timeout(int generation)
{
    if (generation_ != generation || state_.kind != State::Kind::listening)
        return;
    // Logged before stopCapture, which clears startedAt_; afterwards the elapsed time would read
    // 0.0.
    log(QStringLiteral("recognise timeout elapsed=") + elapsedText());
    stopCapture();
    setState(State::of(State::Kind::noMatch));
}

void ShazamRecognitionService::handleResult(const SongRecognizerEngine::MatchEvent& event, int generation)
{
    // The first final result wins: it moves the state away from listening, so a second match or
    // failure of the same session is dropped here.
    if (generation_ != generation || state_.kind != State::Kind::listening)
        return;
    using Kind = SongRecognizerEngine::MatchEvent::Kind;
    switch (event.kind) {
    case Kind::matched: {
        // A match without items says nothing about the song, so listening goes on.
        if (event.items.empty())
            return;
        const RecognisedSong song = songFrom(event.items.front());
        log(QStringLiteral("recognise matched elapsed=%1 hasArt=%2 hasAppleMusicID=%3 hasISRC=%4")
                .arg(elapsedText(), flag(song.artworkURL.has_value()), flag(song.appleMusicID.has_value()),
                     flag(song.isrc.has_value())));
        stopCapture();
        setState(State::matched(song));
        return;
    }
    case Kind::failed: {
        const QString code = event.error.matcherCode ? QString::number(*event.error.matcherCode) : QStringLiteral("-");
        log(QStringLiteral("recognise failed code=%1 detail=%2 elapsed=%3")
                .arg(code, event.error.description, elapsedText()));
        const QString reason = failureLine(event.error);
        stopCapture();
        setState(State::unavailable(reason));
        return;
    }
    // Not an end: the session goes on until a match, a failure, the timeout or cancel.
    case Kind::noMatchYet:
        return;
    }
}

void ShazamRecognitionService::cancel()
{
    // Raised even when no capture runs, so that the answer to an open permission prompt is dropped
    // as well.
    ++generation_;
    if (capture_)
        log(QStringLiteral("recognise cancelled elapsed=") + elapsedText());
    stopCapture();
    setState(State::of(State::Kind::idle));
}

// Also works with nothing running, as on the denied paths. It leaves state_ alone, so a caller
// that ends a session sets the final state afterwards.
void ShazamRecognitionService::stopCapture()
{
    timeoutTimer_.cancel();
    tickTimer_.cancel();
    if (capture_) {
        capture_->stop();
        capture_.reset();
    }
    startedAt_.reset();
    setInputLevel(0);
}

void ShazamRecognitionService::setState(State state)
{
    // Not compared with the old state, so listeners hear of every call, even a cancel while
    // already idle.
    state_ = std::move(state);
    emit stateChanged(state_);
}

void ShazamRecognitionService::setInputLevel(double level)
{
    // Repeated levels, such as the 0 from a second stopCapture, send no signal.
    if (inputLevel_ == level)
        return;
    inputLevel_ = level;
    emit inputLevelChanged();
}

QString ShazamRecognitionService::elapsedText() const
{
    const double elapsed = startedAt_ ? double((clock_.now() - *startedAt_).count()) / 1000.0 : 0.0;
    // One decimal: a count of 2340 reads as 2.3.
    return QString::number(elapsed, 'f', 1);
}

void ShazamRecognitionService::log(const QString& message) const
{
    if (log_)
        log_(message, QStringLiteral("recognise"));
    else
        LogService::shared().log(message, QStringLiteral("recognise"));
}

} // namespace larkspin
