/*
 * Checks the rules behind the motion artwork one by one, without a controller, a clock or an event
 * loop: when a song is skipped and why, what identifies a song, which score is enough, whose link
 * is credited and how the log lines read. The tests share no state. Most of them walk a table of
 * inputs and expected answers, where a failed row does not stop the rows after it.
 */
#include "ui/panel/MotionArtworkPolicy.h"

#include "logging/LogLine.h"

#include <gtest/gtest.h>

#include <limits>

using namespace larkspin;
namespace M = larkspin::MotionArtworkPolicy;

namespace {

// The order is the switch, the layout, the source, then reduce motion or low power. Rows that
// break several rules at once pin it: switched off, compact, local files and reduce motion
// together must give "setting-off".
TEST(MotionArtworkPolicy, TheFirstRuleThatAppliesNamesTheSkip)
{
    // The members left out keep their defaults, and the expected nullopt shows that these block
    // nothing.
    const M::Conditions seeking{.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::youtube};
    const struct {
        const char* name;
        M::Conditions in;
        // No value means that nothing stands in the way and the video may be looked for.
        std::optional<QString> reason;
    } cases[] = {
        {"YouTube in the artwork layout", seeking, std::nullopt},
        {"the Music app", {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::music},
         std::nullopt},
        {"switch off before everything",
         {.enabled = false, .layout = PlayerLayout::compact, .source = PlaybackSource::localFiles, .reduceMotion = true},
         QStringLiteral("setting-off")},
        {"compact", {.enabled = true, .layout = PlayerLayout::compact, .source = PlaybackSource::youtube},
         QStringLiteral("layout-not-artwork")},
        {"popover before the source",
         {.enabled = true, .layout = PlayerLayout::popover, .source = PlaybackSource::spotify},
         QStringLiteral("layout-not-artwork")},
        {"local files", {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::localFiles},
         QStringLiteral("source-unsupported-local_files")},
        {"Subsonic before reduce motion",
         {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::subsonic, .reduceMotion = true},
         QStringLiteral("source-unsupported-subsonic")},
        {"Spotify", {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::spotify},
         QStringLiteral("source-unsupported-spotify")},
        {"reduce motion",
         {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::youtube, .reduceMotion = true},
         QStringLiteral("system-reduce-motion-or-power")},
        {"low power",
         {.enabled = true, .layout = PlayerLayout::artwork, .source = PlaybackSource::music, .lowPower = true},
         QStringLiteral("system-reduce-motion-or-power")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::skipReason(c.in), c.reason) << c.name;
    }
}

// Source, address, title, artist and album are joined by "|" with no trimming and no change of
// case. The blanks around " Song " stay, and an empty album leaves a "|" at the end.
TEST(MotionArtworkPolicy, TheKeyKeepsEveryPartAsItIs)
{
    EXPECT_EQ(M::key(PlaybackSource::youtube, QStringLiteral("https://y/watch?v=1"), QStringLiteral(" Song "),
                     QStringLiteral("Band"), QString()),
              QStringLiteral("youtube|https://y/watch?v=1| Song |Band|"));
    EXPECT_EQ(M::key(PlaybackSource::music, QStringLiteral("k"), QStringLiteral("song"), QStringLiteral("BAND"),
                     QStringLiteral("Album")),
              QStringLiteral("music|k|song|BAND|Album"));
    // Parts that differ only in where a separator falls are different songs.
    EXPECT_NE(M::key(PlaybackSource::music, QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("b"),
                     QStringLiteral("c")),
              M::key(PlaybackSource::music, QStringLiteral("k"), QStringLiteral("a"), QStringLiteral(" b"),
                     QStringLiteral("c")));
}

// The limit itself passes and the score is not rounded before the comparison, or 144.999999 would
// get through. A NaN compares false with every number, so it has to come out as not confident.
TEST(MotionArtworkPolicy, ConfidenceStartsAtExactly145)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double score;
        bool confident;
    } cases[] = {{144.9, false}, {144.999999, false}, {145.0, true}, {199, true}, {nan, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(M::confident(c.score), c.confident) << c.score;
    }
}

// Emptiness picks the link and blankness is judged only afterwards. An empty catalogue link gives
// way to the match's, and if the one picked holds nothing but white space, such as "  \n", there
// is no credit.
TEST(MotionArtworkPolicy, TheCatalogueLinkIsCreditedBeforeTheMatchOne)
{
    const QString catalogue = QStringLiteral("https://music.apple.com/album/1");
    const QString match = QStringLiteral("https://music.apple.com/song/2");
    const struct {
        const char* name;
        QString catalogueLink;
        QString matchLink;
        // No value stands for no credit at all, as opposed to an empty link.
        std::optional<QString> link;
    } cases[] = {
        {"catalogue's", catalogue, match, catalogue},
        {"catalogue's empty", QString(), match, match},
        {"both empty", QString(), QString(), std::nullopt},
        {"only blanks", QString(), QStringLiteral("  \n"), std::nullopt},
        // Blank but not empty: the catalogue's stands and the answer is blank.
        {"catalogue's blank", QStringLiteral(" "), match, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::attributionLink(c.catalogueLink, c.matchLink), c.link) << c.name;
    }
}

TEST(MotionArtworkPolicy, LogLinesQuoteTheTrackAndDropTheScoreFraction)
{
    EXPECT_EQ(M::skipLine(QStringLiteral("setting-off")), QStringLiteral("motion skipped reason=setting-off"));
    EXPECT_EQ(M::noMatchLine(QStringLiteral("Song")),
              QStringLiteral("motion skipped reason=no-itunes-match track=\"Song\""));
    // Rounded, 144.9 would read score=145 need=145, a refusal that contradicts itself; cut off, it
    // reads 144.
    EXPECT_EQ(M::lowConfidenceLine(144.9, QStringLiteral("Song")),
              QStringLiteral("motion skipped reason=confidence-too-low score=144 need=145 track=\"Song\""));
    // Converting a NaN to an integer is undefined in C++, so it needs a case of its own, which
    // writes 0.
    EXPECT_EQ(M::lowConfidenceLine(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("S")),
              QStringLiteral("motion skipped reason=confidence-too-low score=0 need=145 track=\"S\""));

    // As written: the whole title is redacted and a quote or a line break
    // in it does not let any of it out.
    const QString written =
        LogLine::prepare(M::noMatchLine(QStringLiteral("Secret \"Song\"\nartist=Leak")));
    // "Secret" stands before the quote inside the title and "Leak" after its line break, so a
    // redaction that stopped at either would let one of them through.
    EXPECT_FALSE(written.contains(QLatin1String("Secret"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("Leak"))) << written.toStdString();
    // A line break that survived would split the entry in two, the second part looking like a line
    // of its own.
    EXPECT_FALSE(written.contains(QLatin1Char('\n')));
    // Redaction must spare everything up to the title, or the log would no longer tell why the
    // song was skipped.
    EXPECT_TRUE(written.startsWith(QLatin1String("motion skipped reason=no-itunes-match track="))) << written.toStdString();
}

} // namespace
