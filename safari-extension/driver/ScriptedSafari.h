#pragma once

#include "core/async/Clock.h"
#include "safari-extension/SafariExtensionHost.h"

#include <QObject>

#include <functional>
#include <memory>

namespace larkspin {

// Safari with one window, one tab and one YouTube page whose script plays a
// song: it says hello, reports its state every second (the position moving
// while it plays) and whenever asked, and obeys the transport commands with
// an acknowledgement. Messages from the handler reach the page on the main
// thread, as Safari's own page scripts run apart from the extension.
class ScriptedSafari final : public QObject, public SafariExtensionHost {
public:
    struct Song {
        QString uuid = QStringLiteral("driver-tab-1");
        QString videoID = QStringLiteral("dQw4w9WgXcQ");
        QString title;
        QString artist;
        double duration = 0;
        double position = 0;
        bool playing = true;
    };
    // Where the page's messages go: the handler's page entry point.
    using ToHandler = std::function<void(const QString& name, std::shared_ptr<SafariPage> page,
                                         std::optional<QVariantMap> userInfo)>;
    // Told each command the page applied, with its new state.
    using Applied = std::function<void(const QString& command, bool playing, double position)>;

    ScriptedSafari(Clock& clock, Song song, ToHandler toHandler, Applied applied);
    ~ScriptedSafari() override;

    void getAllWindows(std::function<void(QList<std::shared_ptr<SafariWindow>>)> done) override;
    void activateHostApplication() override {}

    // The page script starts: hello, then its first state.
    void start();

private:
    class Page;
    class Tab;
    class Window;

    void receive(const QString& name, const std::optional<QVariantMap>& userInfo);
    void reportState();
    void tick();
    QVariantMap stateMap();
    void apply(const QString& command, const QVariantMap& params);

    Clock& m_clock;
    Song m_song;
    ToHandler m_toHandler;
    Applied m_applied;
    std::shared_ptr<Page> m_page;
    std::shared_ptr<SafariWindow> m_window;
    Clock::TimerHandle m_tick;
    qint64 m_seq = 0;
    double m_volume = 1;
    bool m_muted = false;
};

} // namespace larkspin
