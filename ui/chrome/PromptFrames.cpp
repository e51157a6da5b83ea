#include "ui/chrome/PromptFrames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

namespace larkspin {

namespace {
// Qt's milliseconds between a window's request for a frame and the frame.
constexpr char kIdleTime[] = "QT_QPA_UPDATE_IDLE_TIME";
} // namespace

PromptFrames::PromptFrames(QObject* parent) : QObject(parent)
{
    if (qEnvironmentVariableIsSet(kIdleTime)) {
        return;
    }
    qputenv(kIdleTime, "0");
    setHere_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

PromptFrames::~PromptFrames()
{
    takeBack();
}

bool PromptFrames::eventFilter(QObject* watched, QEvent* event)
{
    // A widget's repaint comes as the same event without a request Qt
    // times, so only a Qt Quick window's tells that the variable was read.
    if (event->type() == QEvent::UpdateRequest && qobject_cast<QQuickWindow*>(watched)) {
        takeBack();
    }
    return false;
}

void PromptFrames::takeBack()
{
    if (!setHere_) {
        return;
    }
    setHere_ = false;
    qunsetenv(kIdleTime);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

} // namespace larkspin
