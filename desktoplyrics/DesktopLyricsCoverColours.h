#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/PlayerState.h"
#include "desktoplyrics/DesktopLyricsCinema.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace QCoro {
template <typename T> class Task;
}

namespace larkspin {

class AccentColorResolver;
class TaskSlot;

// The playing cover's average and most vivid colour, which every scene of
// the desktop lyrics carries as its accent. Read once per artwork, through
// the app's accent-colour resolver. Main thread.
class DesktopLyricsCoverColours : public QObject {
    Q_OBJECT
public:
    // Without a resolver there are never colours. `changed` runs when the
    // colours of the current artwork arrive.
    DesktopLyricsCoverColours(AccentColorResolver* resolver, std::function<void()> changed,
                              QObject* parent = nullptr);
    ~DesktopLyricsCoverColours() override;

    // Starts a read when the displayed song's artwork differs from the last
    // one seen (a YouTube song without artwork: its video's thumbnail).
    void follow(const PlayerState& state);
    // Forgets the artwork and its colours and drops a read under way.
    void reset();
    const DesktopLyricsCinema::CoverColours& colours() const { return colours_; }

    // The most saturated bright swatch of the samples, else a darker one,
    // else a fixed blue; none without samples.
    static std::optional<DesktopLyricsColour> coverAccent(const QList<DesktopLyricsColour>& samples);

private:
    static QCoro::Task<void> read(QPointer<DesktopLyricsCoverColours> self, AccentColorResolver* resolver,
                                  QString key, QString artPath, QString artURL, std::stop_token stop);

    AccentColorResolver* resolver_;
    std::function<void()> changed_;
    QString key_;
    DesktopLyricsCinema::CoverColours colours_;
    std::unique_ptr<TaskSlot> task_;
};

} // namespace larkspin
