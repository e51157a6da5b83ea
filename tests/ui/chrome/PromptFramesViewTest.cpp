/*
 * Checks that an environment variable held at "0" gets its earlier state back at a Qt Quick
 * window's first update request, or when the holder is destroyed, and that a value already set is
 * left alone. The variable belongs to the whole process, so the test saves it on entry and
 * restores it at the end.
 */
#include "ui/chrome/PromptFrames.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

constexpr char kVariable[] = "QT_QPA_UPDATE_IDLE_TIME";

// Keeps an unset variable (no value) apart from one set to an empty string.
std::optional<QByteArray> idleTime()
{
    return qEnvironmentVariableIsSet(kVariable) ? std::optional(qgetenv(kVariable)) : std::nullopt;
}

void setIdleTime(const std::optional<QByteArray>& value)
{
    if (value) {
        qputenv(kVariable, *value);
    } else {
        qunsetenv(kVariable);
    }
}

// Delivered directly, so the window need not be shown and the result can be read on return.
void frameDue(QWindow& window)
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

TEST(PromptFrames, TheIdleTimeIsNoneUntilAQtQuickWindowsFirstFrameAndTheUsersChoiceStays)
{
    const std::optional<QByteArray> before = idleTime();
    struct Case {
        std::optional<QByteArray> users;
        std::optional<QByteArray> untilTheFirstFrame;
    };
    for (const Case& c : {Case{std::nullopt, QByteArray("0")}, Case{QByteArray("3"), QByteArray("3")}}) {
        SCOPED_TRACE(c.users ? "set to \"" + c.users->toStdString() + "\"" : std::string("unset"));
        setIdleTime(c.users);
        {
            PromptFrames prompt;
            EXPECT_EQ(idleTime(), c.untilTheFirstFrame);
            // A window of another kind (a widget's) is given the same event
            // without Qt having read the variable.
            QWindow plain;
            frameDue(plain);
            EXPECT_EQ(idleTime(), c.untilTheFirstFrame);

            QQuickWindow quick;
            frameDue(quick);
            EXPECT_EQ(idleTime(), c.users);
            // A second window's request must not change the variable again.
            QQuickWindow later;
            frameDue(later);
            EXPECT_EQ(idleTime(), c.users);
        }
        EXPECT_EQ(idleTime(), c.users);
    }
    // Gone before any window asked for a frame, it takes the variable back too.
    setIdleTime(std::nullopt);
    {
        PromptFrames prompt;
        EXPECT_EQ(idleTime(), QByteArray("0"));
    }
    EXPECT_EQ(idleTime(), std::nullopt);
    // The checks above are EXPECTs, so a failed one still reaches this restore.
    setIdleTime(before);
}

} // namespace
} // namespace larkspin
