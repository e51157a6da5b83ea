#pragma once

#include "desktoplyrics/DesktopLyricsPolicy.h"

#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// What the desktop-lyrics controller publishes for the player's button and the
// panel's floating-lyrics rule. One instance, owned by the composition root
// and given to the controller.
class DesktopLyricsStatus : public QObject {
    Q_OBJECT
    // Some display's presentation is showing.
    Q_PROPERTY(bool isShowing READ isShowing NOTIFY isShowingChanged)
    // Some display shows an uncovered stage whose lyric stack has not faded.
    Q_PROPERTY(bool lineIsVisible READ lineIsVisible NOTIFY lineIsVisibleChanged)
    // Why the main display's stage is hidden while no display shows: the
    // reason's case name, empty for none.
    Q_PROPERTY(QString buttonHiddenReason READ buttonHiddenReasonName NOTIFY buttonHiddenReasonChanged)

public:
    explicit DesktopLyricsStatus(QObject* parent = nullptr);

    bool isShowing() const { return m_isShowing; }
    bool lineIsVisible() const { return m_lineIsVisible; }
    std::optional<DesktopLyricsPolicy::HiddenReason> buttonHiddenReason() const { return m_buttonHiddenReason; }
    QString buttonHiddenReasonName() const;

    // Each property changes, and notifies, only when its value differs.
    void update(bool isShowing, bool lineIsVisible, std::optional<DesktopLyricsPolicy::HiddenReason> buttonHiddenReason);

signals:
    void isShowingChanged();
    void lineIsVisibleChanged();
    void buttonHiddenReasonChanged();

private:
    bool m_isShowing = false;
    bool m_lineIsVisible = false;
    std::optional<DesktopLyricsPolicy::HiddenReason> m_buttonHiddenReason;
};

} // namespace larkspin
