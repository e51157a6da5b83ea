/*
 * Computes the panel's frame and the action for a key press from the arguments alone, keeping no
 * state. The result of anchorTop is what targetFrame takes as `top`, so passing the same value
 * with changing heights holds the upper edge still.
 */
#include "ui/search/QuickSearchPanelPolicy.h"

#include <cmath>

namespace larkspin::QuickSearchPanelPolicy {

double anchorTop(const std::optional<FrameRect>& visible)
{
    if (!visible)
        return 0;
    return visible->maxY() - kTopInset * visible->height;
}

FrameRect targetFrame(double height, const std::optional<FrameRect>& visible, double top)
{
    const FrameRect reference = visible.value_or(FrameRect{});
    // std::round takes halves away from zero.
    const double x = std::round(reference.midX() - kWidth / 2);
    // With a visible area from 0 to 1000 the top is 780: height 300 gives y 480, while 900 would
    // give -120 and is held at 0, lifting the upper edge to 900.
    const double y = std::round(std::max(reference.minY(), top - height));
    return {x, y, kWidth, height};
}

std::optional<qsizetype> screenUnder(const QList<FrameRect>& screens, QPointF point)
{
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const FrameRect& s = screens[i];
        if (point.x() >= s.minX() && point.x() < s.maxX() && point.y() >= s.minY() && point.y() < s.maxY())
            return i;
    }
    return std::nullopt;
}

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, bool preedit, Mode mode, Qt::KeyboardModifier command)
{
    using Kind = KeyAction::Kind;
    const bool navigation = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape
        || key == Qt::Key_Down || key == Qt::Key_Up;
    // While text is being composed these keys belong to the input method.
    if (navigation && preedit)
        return {Kind::passOn};
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Tested before the stoppers, since Control, the default command, is one of them. The match is
    // exact, so adding Shift prevents a switch.
    if (held == Qt::KeyboardModifiers(command) && key >= Qt::Key_1 && key <= Qt::Key_5)
        return {Kind::switchSource, key - Qt::Key_0};
    const Qt::KeyboardModifiers stoppers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (held & stoppers)
        return {Kind::passOn};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {Kind::submit};
    case Qt::Key_Escape:
        return {Kind::escape};
    case Qt::Key_Down:
        return {Kind::moveHighlight, 1};
    case Qt::Key_Up:
        return {Kind::moveHighlight, -1};
    default:
        break;
    }
    if (mode == Mode::recognising)
        return {Kind::consume};
    return {Kind::passOn};
}

} // namespace larkspin::QuickSearchPanelPolicy
