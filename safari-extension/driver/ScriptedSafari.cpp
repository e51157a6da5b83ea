/*
 * Plays the part of Safari for the handler: a fixed window, tab and page, and a simulated song in
 * place of a page script. Reports go out through m_toHandler, from a one-second tick or in reply
 * to a message. Handler messages enter through the page object, hop to the owner's thread and end
 * in receive(), which changes the song through apply() and answers. The handler behind m_toHandler
 * must exist before start(), which calls it at once.
 */
#include "safari-extension/driver/ScriptedSafari.h"

#include "core/async/NextTurn.h"

#include <QPointer>

#include <algorithm>

namespace larkspin {

class ScriptedSafari::Page final : public SafariPage {
public:
    explicit Page(ScriptedSafari& owner) : m_owner(&owner) {}
    void dispatchMessageToScript(const QString& name, const std::optional<QVariantMap>& userInfo) override
    {
        // Called on the handler's thread; the script runs on the main thread.
        QPointer<ScriptedSafari> owner = m_owner;
        // The lambda copies its arguments because the references end with this call, and it checks
        // the QPointer when it runs, so a message still queued when the owner is destroyed is
        // dropped.
        onNextTurn(m_owner, [owner, name, userInfo] {
            if (owner) {
                owner->receive(name, userInfo);
            }
        });
    }

private:
    ScriptedSafari* m_owner;
};

class ScriptedSafari::Tab final : public SafariTab {
public:
    explicit Tab(std::shared_ptr<Page> page) : m_page(std::move(page)) {}
    void getPages(std::function<void(std::optional<QList<std::shared_ptr<SafariPage>>>)> done) override
    {
        // The callback runs before getPages() returns, as in the tab's and window's other queries,
        // so callers must not count on a later turn.
        done(QList<std::shared_ptr<SafariPage>>{m_page});
    }
    void getActivePage(std::function<void(std::shared_ptr<SafariPage>)> done) override { done(m_page); }

private:
    std::shared_ptr<Page> m_page;
};

class ScriptedSafari::Window final : public SafariWindow {
public:
    explicit Window(std::shared_ptr<Tab> tab) : m_tab(std::move(tab)) {}
    void getAllTabs(std::function<void(QList<std::shared_ptr<SafariTab>>)> done) override
    {
        done(QList<std::shared_ptr<SafariTab>>{m_tab});
    }

private:
    std::shared_ptr<Tab> m_tab;
};

// The page stores only the owner's address here, so handing out *this during construction is fine.
// m_page is declared before m_window, which is built from it.
ScriptedSafari::ScriptedSafari(Clock& clock, Song song, ToHandler toHandler, Applied applied)
    : m_clock(clock),
      m_song(std::move(song)),
      m_toHandler(std::move(toHandler)),
      m_applied(std::move(applied)),
      m_page(std::make_shared<Page>(*this)),
      m_window(std::make_shared<Window>(std::make_shared<Tab>(m_page)))
{
}

ScriptedSafari::~ScriptedSafari() = default;

void ScriptedSafari::getAllWindows(std::function<void(QList<std::shared_ptr<SafariWindow>>)> done)
{
    done(QList<std::shared_ptr<SafariWindow>>{m_window});
}

void ScriptedSafari::start()
{
    // Reading the URL through stateMap() uses up sequence number 1, so the first LK_STATE carries
    // 2.
    m_toHandler(QStringLiteral("LK_PAGE_HELLO"), m_page,
                QVariantMap{{QStringLiteral("uuid"), m_song.uuid}, {QStringLiteral("url"), stateMap().value(QStringLiteral("url"))}});
    reportState();
    m_tick = m_clock.after(std::chrono::seconds(1), [this] { tick(); });
}

void ScriptedSafari::tick()
{
    // A paused song keeps its position but still reports. Near the end the step is cut short:
    // 239.5 of 240 becomes 240, and the playing flag stays set.
    if (m_song.playing) {
        m_song.position = std::min(m_song.duration, m_song.position + 1);
    }
    reportState();
    m_tick = m_clock.after(std::chrono::seconds(1), [this] { tick(); });
}

// Not a plain getter: each call takes the next sequence number, so two maps never share one.
QVariantMap ScriptedSafari::stateMap()
{
    return {{QStringLiteral("uuid"), m_song.uuid},
            {QStringLiteral("url"), QStringLiteral("https://www.youtube.com/watch?v=%1").arg(m_song.videoID)},
            {QStringLiteral("videoId"), m_song.videoID},
            {QStringLiteral("title"), m_song.title},
            {QStringLiteral("channel"), m_song.artist},
            {QStringLiteral("duration"), m_song.duration},
            {QStringLiteral("currentTime"), m_song.position},
            {QStringLiteral("playing"), m_song.playing},
            {QStringLiteral("readyState"), 4},
            {QStringLiteral("volume"), m_volume},
            {QStringLiteral("muted"), m_muted},
            {QStringLiteral("playbackRate"), 1.0},
            {QStringLiteral("seq"), ++m_seq},
            {QStringLiteral("t"), qint64(m_clock.nowMs())}};
}

void ScriptedSafari::reportState()
{
    m_toHandler(QStringLiteral("LK_STATE"), m_page, stateMap());
}

void ScriptedSafari::receive(const QString& name, const std::optional<QVariantMap>& userInfo)
{
    if (name == QLatin1String("LK_QUERY_STATE") || name == QLatin1String("LK_CONNECTED")) {
        reportState();
        return;
    }
    if (name != QLatin1String("LK_COMMAND") || !userInfo) {
        return;
    }
    // A missing command, parameter map or ID reads as an empty value here, not as an error.
    const QString command = userInfo->value(QStringLiteral("command")).toString();
    apply(command, userInfo->value(QStringLiteral("params")).toMap());
    if (m_applied) {
        m_applied(command, m_song.playing, m_song.position);
    }
    const QString id = userInfo->value(QStringLiteral("commandId")).toString();
    if (!id.isEmpty()) {
        // The entries are evaluated in order, so the outer "seq" is the last number used and the
        // enclosed state takes the next: after 7, the acknowledgement says 7 and its state 8.
        m_toHandler(QStringLiteral("LK_COMMAND_ACK"), m_page,
                    QVariantMap{{QStringLiteral("commandId"), id},
                                {QStringLiteral("ok"), true},
                                {QStringLiteral("seq"), m_seq},
                                {QStringLiteral("state"), stateMap()}});
    } else {
        // Without an ID there is nothing to acknowledge, so the new state is sent by itself.
        reportState();
    }
}

// A name not listed changes nothing. Both seeks need a duration of at least 0, since std::clamp
// requires ordered bounds.
void ScriptedSafari::apply(const QString& command, const QVariantMap& params)
{
    if (command == QLatin1String("play")) {
        m_song.playing = true;
    } else if (command == QLatin1String("pause")) {
        m_song.playing = false;
    } else if (command == QLatin1String("playPause") || command == QLatin1String("toggle")) {
        m_song.playing = !m_song.playing;
    } else if (command == QLatin1String("seekToTime")) {
        // Missing seconds read as 0, which goes to the start here but leaves the position
        // unchanged in seekBy.
        m_song.position = std::clamp(params.value(QStringLiteral("seconds")).toDouble(), 0.0, m_song.duration);
    } else if (command == QLatin1String("seekBy")) {
        // The sum is clamped, not the step: at 4, a step of -10 gives 0, and at 230 of 240, a step
        // of 15 gives 240.
        m_song.position = std::clamp(m_song.position + params.value(QStringLiteral("seconds")).toDouble(), 0.0,
                                     m_song.duration);
    } else if (command == QLatin1String("setVolume")) {
        m_volume = std::clamp(params.value(QStringLiteral("volume")).toDouble(), 0.0, 1.0);
    } else if (command == QLatin1String("mute")) {
        m_muted = true;
    } else if (command == QLatin1String("unmute")) {
        m_muted = false;
    } else if (command == QLatin1String("toggleMute")) {
        m_muted = !m_muted;
    }
}

} // namespace larkspin
