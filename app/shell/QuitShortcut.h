#pragma once

#include <QObject>

#include <functional>

namespace larkspin {

// Ctrl+Q in any window of the application quits, as the main menu's Quit.
// Installed as the application's event filter. Main thread.
class QuitShortcut final : public QObject {
public:
    QuitShortcut(std::function<void()> quit, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

} // namespace larkspin
