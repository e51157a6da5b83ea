/*
 * Pins down the rules that decide why desktop lyrics are hidden, how presentations and button
 * states compare, and which reason and help text the player button gets. The first two tests walk
 * allHiddenReasons() and compare the results with ordered lists, so a new reason shows up there.
 * The others run pairs or tables of inputs against expected answers, and the tests share no state.
 */
#include "desktoplyrics/DesktopLyricsPolicy.h"
#include "desktoplyrics/DesktopLyricsStageRules.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using DesktopLyricsPolicy::HiddenReason;
using DesktopLyricsPolicy::PlayerButton;
using DesktopLyricsPolicy::Presentation;

TEST(DesktopLyricsPolicy, hiddenReasonsReadBackOnlyFromTheirExactCaseNames)
{
    // Names are gathered in the order the policy hands out its reasons, and QList compares element
    // by element, so the check below fixes spelling, count and order together. A reason added or
    // moved must be added or moved there too.
    QStringList names;
    for (HiddenReason reason : DesktopLyricsPolicy::allHiddenReasons()) {
        names << DesktopLyricsPolicy::toString(reason);
        EXPECT_EQ(DesktopLyricsPolicy::hiddenReasonFromString(DesktopLyricsPolicy::toString(reason)), reason);
    }
    // The order is the order of precedence.
    EXPECT_EQ(names, (QStringList{u"switchedOff"_qs, u"reconfiguring"_qs, u"sessionInactive"_qs, u"displayAsleep"_qs,
                                  u"displayNotChosen"_qs, u"mirrored"_qs, u"onBattery"_qs, u"fullScreen"_qs,
                                  u"nothingPlaying"_qs, u"advert"_qs, u"noSyncedLyrics"_qs, u"awaitingPosition"_qs,
                                  u"pausedLong"_qs}));
    // The parser neither trims nor folds case, and a prefix is not enough: "paused" does not find
    // pausedLong.
    for (const QString& text : {u""_qs, u"SwitchedOff"_qs, u"switchedoff"_qs, u" advert"_qs, u"advert "_qs, u"paused"_qs})
        EXPECT_EQ(DesktopLyricsPolicy::hiddenReasonFromString(text), std::nullopt) << text.toStdString();
}

TEST(DesktopLyricsPolicy, onlyReasonsWhereTheTrackLeftOrTheUserAskedFadeOut)
{
    QList<HiddenReason> fading;
    for (HiddenReason reason : DesktopLyricsPolicy::allHiddenReasons()) {
        if (DesktopLyricsPolicy::isFading(reason))
            fading << reason;
    }
    // Five of the thirteen reasons fade. They are listed in the order of allHiddenReasons(),
    // because the comparison is ordered.
    EXPECT_EQ(fading, (QList<HiddenReason>{HiddenReason::switchedOff, HiddenReason::nothingPlaying,
                                           HiddenReason::advert, HiddenReason::noSyncedLyrics,
                                           HiddenReason::pausedLong}));
}

TEST(DesktopLyricsPolicy, presentationsAndButtonsAreEqualOnlyWithEqualPayloads)
{
    EXPECT_EQ(Presentation::hidden(HiddenReason::advert), Presentation::hidden(HiddenReason::advert));
    EXPECT_NE(Presentation::hidden(HiddenReason::advert), Presentation::hidden(HiddenReason::mirrored));
    EXPECT_EQ(Presentation::showing(true, false), Presentation::showing(true, false));
    EXPECT_NE(Presentation::showing(true, false), Presentation::showing(false, false));
    EXPECT_NE(Presentation::showing(false, true), Presentation::showing(false, false));
    EXPECT_NE(Presentation::showing(false, false), Presentation::hidden(HiddenReason::switchedOff));

    EXPECT_EQ(PlayerButton::hiddenBecause(HiddenReason::mirrored), PlayerButton::hiddenBecause(HiddenReason::mirrored));
    EXPECT_NE(PlayerButton::hiddenBecause(HiddenReason::mirrored), PlayerButton::hiddenBecause(HiddenReason::onBattery));
    EXPECT_NE(PlayerButton{PlayerButton::Kind::on}, PlayerButton{PlayerButton::Kind::off});
    EXPECT_NE(PlayerButton{PlayerButton::Kind::absent}, PlayerButton{PlayerButton::Kind::off});
    EXPECT_NE(PlayerButton::hiddenBecause(HiddenReason::mirrored), PlayerButton{PlayerButton::Kind::on});
    // A reason given together with Kind::on makes no difference to equality, unlike the reasons of
    // the two hidden buttons compared above.
    EXPECT_EQ((PlayerButton{PlayerButton::Kind::on, HiddenReason::mirrored}), PlayerButton{PlayerButton::Kind::on});
}

TEST(DesktopLyricsPolicy, buttonHelpNamesOnlyTheReasonsTheButtonExplains)
{
    struct Case {
        PlayerButton button;
        std::optional<QString> help;
    };
    // A hidden button borrows the text of the on state unless its reason is one that the button
    // explains: advert and fullScreen give the same words as Kind::on. Only the absent button has
    // no help at all.
    const Case cases[] = {
        {PlayerButton{PlayerButton::Kind::absent}, std::nullopt},
        {PlayerButton{PlayerButton::Kind::off}, u"Show lyrics on your desktop"_qs},
        {PlayerButton{PlayerButton::Kind::on}, u"Hide lyrics from your desktop"_qs},
        {PlayerButton::hiddenBecause(HiddenReason::mirrored), u"Hidden while a display is mirrored"_qs},
        {PlayerButton::hiddenBecause(HiddenReason::onBattery), u"Paused on battery"_qs},
        {PlayerButton::hiddenBecause(HiddenReason::advert), u"Hide lyrics from your desktop"_qs},
        {PlayerButton::hiddenBecause(HiddenReason::fullScreen), u"Hide lyrics from your desktop"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopLyricsPolicy::playerButtonHelp(c.button), c.help) << c.help.value_or(u"none"_qs).toStdString();
    // The length is part of the array's type, so a third explained reason stops this from
    // compiling until the list is extended.
    EXPECT_EQ(DesktopLyricsPolicy::buttonExplainsReasons(),
              (std::array<HiddenReason, 2>{HiddenReason::mirrored, HiddenReason::onBattery}));
}

TEST(DesktopLyricsStageRules, buttonReasonIsTheMainDisplaysOnlyWhileNoneShows)
{
    const Presentation mirrored = Presentation::hidden(HiddenReason::mirrored);
    const Presentation asleep = Presentation::hidden(HiddenReason::displayAsleep);
    const Presentation showing = Presentation::showing(false, true);
    struct Case {
        QList<Presentation> presentations;
        std::optional<qsizetype> mainIndex;
        std::optional<HiddenReason> reason;
    };
    // One showing presentation silences the reason, even when the main display at index 0 is
    // mirrored. With none showing, the index picks the reason: 1 gives displayAsleep. Indexes 2
    // and -1 lie outside the two entries and must give no reason instead of reading past the list.
    const Case cases[] = {
        {{mirrored, showing}, 0, std::nullopt},
        {{showing}, 0, std::nullopt},
        {{}, 0, std::nullopt},
        {{}, std::nullopt, std::nullopt},
        {{mirrored, asleep}, 2, std::nullopt},
        {{mirrored, asleep}, -1, std::nullopt},
        {{mirrored, asleep}, std::nullopt, std::nullopt},
        {{mirrored, asleep}, 0, HiddenReason::mirrored},
        {{mirrored, asleep}, 1, HiddenReason::displayAsleep},
    };
    for (const Case& c : cases) {
        // In the message -9 stands for no main index; -1 would be mistaken for the case that
        // really passes -1.
        EXPECT_EQ(DesktopLyricsStageRules::buttonHiddenReason(c.presentations, c.mainIndex), c.reason)
            << c.presentations.size() << " displays, main " << c.mainIndex.value_or(-9);
    }
}

TEST(DesktopLyricsStageRules, inputsAreEqualFieldByField)
{
    using DesktopLyricsStageRules::PlaybackInputs;
    EXPECT_EQ(PlaybackInputs{}, (PlaybackInputs{std::nullopt, false, false}));
    EXPECT_NE((PlaybackInputs{u""_qs, false, false}), PlaybackInputs{});
    EXPECT_NE((PlaybackInputs{u"a"_qs, true, false}), (PlaybackInputs{u"a"_qs, true, true}));
}

} // namespace
} // namespace larkspin
