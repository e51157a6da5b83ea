/*
 * Holds the published values and stores each new one before emitting its signal.
 */
#include "desktoplyrics/DesktopLyricsStatus.h"

namespace larkspin {

DesktopLyricsStatus::DesktopLyricsStatus(QObject* parent) : QObject(parent) {}

QString DesktopLyricsStatus::buttonHiddenReasonName() const
{
    return m_buttonHiddenReason ? DesktopLyricsPolicy::toString(*m_buttonHiddenReason) : QString();
}

void DesktopLyricsStatus::update(bool isShowing, bool lineIsVisible,
                                 std::optional<DesktopLyricsPolicy::HiddenReason> buttonHiddenReason)
{
    // The values change one after another, so a slot called directly by isShowingChanged still
    // reads the old lineIsVisible and the old reason, even when the same call changes them.
    if (m_isShowing != isShowing) {
        m_isShowing = isShowing;
        emit isShowingChanged();
    }
    if (m_lineIsVisible != lineIsVisible) {
        m_lineIsVisible = lineIsVisible;
        emit lineIsVisibleChanged();
    }
    if (m_buttonHiddenReason != buttonHiddenReason) {
        m_buttonHiddenReason = buttonHiddenReason;
        emit buttonHiddenReasonChanged();
    }
}

} // namespace larkspin
