/*
 * Checks that the status object begins hidden with no reason, and that one update() call, though
 * it sets three values at once, emits a change signal just for the values that differ. Signals are
 * counted by a small group of spies, and the values are also read back by name through Qt's
 * property system.
 */
#include "desktoplyrics/DesktopLyricsStatus.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using DesktopLyricsPolicy::HiddenReason;

// Listens to the three change signals of one status. The counts add up from construction or the
// last clear(), and the status must exist before the spies connect to it.
struct StatusSpies {
    explicit StatusSpies(DesktopLyricsStatus& status)
        : showing(&status, &DesktopLyricsStatus::isShowingChanged),
          line(&status, &DesktopLyricsStatus::lineIsVisibleChanged),
          reason(&status, &DesktopLyricsStatus::buttonHiddenReasonChanged)
    {
    }
    // Same order as the arguments of update(): showing, line, reason.
    QList<qsizetype> counts() const { return {showing.count(), line.count(), reason.count()}; }
    void clear()
    {
        showing.clear();
        line.clear();
        reason.clear();
    }
    QSignalSpy showing;
    QSignalSpy line;
    QSignalSpy reason;
};

TEST(DesktopLyricsStatus, startsHiddenWithoutAReason)
{
    DesktopLyricsStatus status;
    EXPECT_FALSE(status.isShowing());
    EXPECT_FALSE(status.lineIsVisible());
    EXPECT_EQ(status.buttonHiddenReason(), std::nullopt);
    EXPECT_EQ(status.property("buttonHiddenReason").toString(), QString());
}

TEST(DesktopLyricsStatus, updateNotifiesOnlyThePropertiesThatChanged)
{
    DesktopLyricsStatus status;
    StatusSpies spies(status);

    status.update(false, false, std::nullopt);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{0, 0, 0}));

    status.update(false, false, HiddenReason::mirrored);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{0, 0, 1}));
    EXPECT_EQ(status.property("buttonHiddenReason").toString(), u"mirrored"_qs);

    spies.clear();
    // Going from one reason to another also notifies, although the lyrics stay hidden throughout.
    status.update(false, false, HiddenReason::onBattery);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{0, 0, 1}));

    spies.clear();
    status.update(true, true, std::nullopt);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{1, 1, 1}));
    EXPECT_TRUE(status.property("isShowing").toBool());
    EXPECT_TRUE(status.property("lineIsVisible").toBool());

    spies.clear();
    status.update(true, true, std::nullopt);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{0, 0, 0}));

    // No clear() is needed before this step, because the repeated update above left the counts at
    // zero.
    status.update(true, false, std::nullopt);
    EXPECT_EQ(spies.counts(), (QList<qsizetype>{0, 1, 0}));
    EXPECT_FALSE(status.lineIsVisible());
}

} // namespace
} // namespace larkspin
