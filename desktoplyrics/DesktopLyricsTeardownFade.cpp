/*
 * Keeps a stage's window and renderer alive through the leaving fade and takes them down when a
 * timer runs out. The shared pointers move into a heap object that start does not hand back, so
 * the caller can let go of both at once.
 */
#include "desktoplyrics/DesktopLyricsTeardownFade.h"

#include "desktoplyrics/DesktopStageWindow.h"

#include <QCoreApplication>
#include <QObject>

namespace larkspin::DesktopLyricsTeardownFade {

namespace {

// Lives until its timer has run, then deletes itself; a child of the
// application, so a fade still running at quit goes with it.
class Fade final : public QObject {
public:
    Fade(std::shared_ptr<DesktopStageWindow> window, std::shared_ptr<DesktopLyricsRendering> renderer,
         Clock& clock, Clock::Duration wait, std::function<void(int)> finished)
        : QObject(QCoreApplication::instance())
        , window_(std::move(window))
        , renderer_(std::move(renderer))
        , finished_(std::move(finished))
    {
        timer_ = clock.after(wait, [this] {
            // Read before clear() takes the drawing away, since the count is meant for what was
            // still running.
            const int animations = renderer_->animationCount();
            renderer_->clear();
            window_->orderOut();
            window_->close();
            // Called without a test, so `finished` must hold a function.
            finished_(animations);
            // Not a plain delete: this callback is still running and uses the object's members.
            deleteLater();
        });
    }

private:
    std::shared_ptr<DesktopStageWindow> window_;
    std::shared_ptr<DesktopLyricsRendering> renderer_;
    std::function<void(int)> finished_;
    Clock::TimerHandle timer_;
};

} // namespace

void start(std::shared_ptr<DesktopStageWindow> window, std::shared_ptr<DesktopLyricsRendering> renderer,
           Clock& clock, Clock::Duration wait, std::function<void(int animations)> finished)
{
    new Fade(std::move(window), std::move(renderer), clock, wait, std::move(finished));
}

} // namespace larkspin::DesktopLyricsTeardownFade
