/*
 * Checks both halves of reading from the Music app: the AppleScript text built for a read, and the
 * parsing of the text that comes back. Script builders are compared with golden strings or
 * searched for fragments, some with IDs full of quotes and line breaks. Parsers get sample
 * replies, with three bars between the fields of a track and commas between IDs, and must give the
 * expected value or nullopt. No script is run, so the tests need no Music app.
 */
#include "sources/music/MusicReadScripts.h"

#include "tests/sources/music/MusicReadScriptGoldens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace larkspin {
namespace {

namespace Reads = MusicReadScripts;
namespace ReadGoldens = MusicReadScriptGoldens;

TEST(MusicReadScripts, EveryScriptMatchesItsGoldenText)
{
    EXPECT_EQ(Reads::nowPlaying(), ReadGoldens::kNowPlaying);
    EXPECT_EQ(Reads::nowPlaying().count(u'\n'), 88) << "89 lines, none after the last";
    // This ID holds a quote, a backslash and a line feed, which must be written as escapes to stay
    // inside one AppleScript literal.
    EXPECT_EQ(Reads::trackMetadata(QStringLiteral("A\"B\\C\nD")), ReadGoldens::kTrackMetadataRisky);
    EXPECT_EQ(Reads::playableIDs({QStringLiteral("ABCDEF0123456789"), QStringLiteral("X\"Y\\Z")}), ReadGoldens::kPlayableIDs);
}

TEST(MusicReadScripts, MetadataScriptNeedsAnIDAndTakesOnlyANumberAsDatabaseID)
{
    EXPECT_EQ(Reads::trackMetadata(QString()), std::nullopt);
    EXPECT_EQ(Reads::trackMetadata(QStringLiteral(" \t\n ")), std::nullopt);
    const QString hex = *Reads::trackMetadata(QStringLiteral("abcdef0123456789"));
    EXPECT_TRUE(hex.contains(u"persistent ID is \"abcdef0123456789\""));
    // The database ID step stays in the script for a hex ID, but its guard compares an empty text
    // with an empty text, so the step is skipped when the script runs.
    EXPECT_TRUE(hex.contains(u"if t is missing value and \"\" is not \"\" then"));
    // A number is both: trimmed, and as its plain decimal for the database ID.
    const QString number = *Reads::trackMetadata(QStringLiteral(" +0042 "));
    // Only the database form is normalised: " +0042 " keeps its sign and zeros as a persistent ID
    // and becomes 42 below.
    EXPECT_TRUE(number.contains(u"persistent ID is \"+0042\")"));
    EXPECT_TRUE(number.contains(u"if t is missing value and \"42\" is not \"\" then"));
    EXPECT_TRUE(number.contains(u"database ID is (\"42\" as integer)"));
}

TEST(MusicReadScripts, NoValueEndsItsLiteralOrAddsALine)
{
    // An ID that tries to close the literal and run a command of its own.
    const QString hostile = QStringLiteral("\") \r\ndo shell script \"touch /tmp/x\" --");
    const QString plain = *Reads::trackMetadata(QStringLiteral("abc"));
    const QString risky = *Reads::trackMetadata(hostile);
    // The line count is compared with that of a plain ID, not with a fixed number, so the script
    // may grow without touching this test.
    EXPECT_EQ(risky.count(u'\n'), plain.count(u'\n'));
    EXPECT_FALSE(risky.contains(u'\r'));
    EXPECT_TRUE(risky.contains(u"\\\") \\r\\ndo shell script \\\"touch /tmp/x\\\" --\")"));

    const QString list = Reads::playableIDs({hostile});
    EXPECT_EQ(list.count(u'\n'), Reads::playableIDs({QStringLiteral("abc")}).count(u'\n'));
    EXPECT_TRUE(list.contains(u"repeat with theID in {\"\\\") \\r\\ndo shell script"));
}

TEST(MusicReadScripts, PlayableCandidatesAreTheScriptFormsOfUsableIDs)
{
    // Candidates are trimmed and upper-cased, lose a "music:" prefix, and a decimal becomes 16 hex
    // digits: 255 is 00000000000000FF. Blank and null IDs drop out, while two inputs that give the
    // same form both stay.
    EXPECT_EQ(Reads::playableCandidates({QStringLiteral(" abcdef0123456789 "), QStringLiteral("  "), QString(),
                                     QStringLiteral("music:00000000000000FF"), QStringLiteral("255")}),
              (QStringList{QStringLiteral("ABCDEF0123456789"), QStringLiteral("00000000000000FF"),
                           QStringLiteral("00000000000000FF")}));
}

TEST(MusicReadScripts, KeepPlayableKeepsGivenFormsInOrder)
{
    const QStringList ids{QStringLiteral("ABCDEF0123456789"), QStringLiteral("music:1111111111111111"),
                          QStringLiteral("2222222222222222")};
    struct Case {
        const char* reply;
        // nullopt means the reply named no ID at all. An empty list means it named some, but none
        // of the given ones.
        std::optional<QStringList> kept;
    } cases[] = {
        {"2222222222222222,ABCDEF0123456789,", QStringList{ids[0], ids[2]}},
        {"1111111111111111", QStringList{ids[1]}},
        {",,  ,", std::nullopt},
        {"", std::nullopt},
        {"3333333333333333,", QStringList{}},
    };
    for (const Case& c : cases) {
        // The order follows ids and not the reply, and a kept entry comes back as it was given,
        // its "music:" prefix included.
        EXPECT_EQ(Reads::keepPlayable(ids, QString::fromLatin1(c.reply)), c.kept) << c.reply;
    }
}

// Text that is not a number reads as 0 and not as an error, so a caller cannot tell it from a real
// zero. Overflow such as 1e999 counts as unreadable too.
TEST(MusicReadScripts, NumbersReadOnlyInStandardNotationAndFinite)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},      {" 12.5 ", 12.5},  {"-3", -3},     {"+4.", 4},       {".5", 0.5},
        {"1.5e3", 1500}, {"2E-1", 0.2},     {"12,5", 0},    {"1 234", 0},     {"", 0},
        {"nan", 0},      {"NaN", 0},        {"inf", 0},     {"-infinity", 0}, {"1e999", 0},
        {"-1e999", 0},   {"0x10", 0},       {"1e", 0},      {"e3", 0},        {".", 0},
        {"--1", 0},      {"missing value", 0}, {"1.2.3", 0}, {"٣", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reads::finiteNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(MusicReadScripts, ReadsTheFieldsOfAReply)
{
    const std::optional<MusicNowPlaying> r = Reads::readNowPlayingFields(
        QStringLiteral(" playing |||  Song\nTwo ||| Band|||Record|||ABCDEF0123456789|||12.5|||200|||one\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, u"playing");
    EXPECT_EQ(r->title, u"Song\nTwo") << "a line feed inside a title stays";
    EXPECT_EQ(r->artist, u"Band");
    EXPECT_EQ(r->album, u"Record");
    // The ID is lower-cased on reading, the opposite of the upper-case form that
    // playableCandidates gives.
    EXPECT_EQ(r->persistentID, u"abcdef0123456789");
    EXPECT_EQ(r->position, 12.5);
    EXPECT_EQ(r->duration, 200);
    EXPECT_EQ(r->repeatMode, u"one");

    // Seven fields are the least that make a reading. A missing or unknown repeat field reads as
    // off, and a ninth field is ignored.
    struct Case {
        const char* name;
        const char* reply;
        std::optional<const char*> repeat; // none: no reading
    } cases[] = {
        {"six fields", "playing|||a|||b|||c|||d|||1", std::nullopt},
        {"seven fields: repeat off", "playing|||a|||b|||c|||d|||1|||2", "off"},
        {"nine fields", "playing|||a|||b|||c|||d|||1|||2|||all|||extra", "all"},
        {"a code", "playing|||a|||b|||c|||d|||1|||2|||kRp1", "one"},
        {"an unknown word", "playing|||a|||b|||c|||d|||1|||2|||sometimes", "off"},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MusicNowPlaying> reading = Reads::readNowPlayingFields(QString::fromLatin1(c.reply));
        // This must stop the test on a mismatch, because the repeat text is dereferenced below
        // whenever there is a reading.
        ASSERT_EQ(reading.has_value(), c.repeat.has_value()) << c.name;
        if (reading) {
            EXPECT_EQ(reading->repeatMode, QString::fromLatin1(*c.repeat)) << c.name;
        }
    }
}

TEST(MusicReadScripts, WhatANotRunningAppAnswersMeansNothing)
{
    const auto meaningful = [](const char* reply) {
        return Reads::isMeaningfulReading(*Reads::readNowPlayingFields(QString::fromLatin1(reply)));
    };
    // Fifteen bars in a row are five separators, so title, artist, album and ID are all empty
    // here.
    EXPECT_FALSE(meaningful("stopped|||||||||||||||0|||0|||off"));
    EXPECT_FALSE(meaningful("  stopped  |||  |||  |||  |||  |||0|||0|||off"));
    EXPECT_TRUE(meaningful("paused|||||||||||||||0|||0|||off")) << "another state counts";
    EXPECT_TRUE(meaningful("stopped||||||||||||123|||0|||0|||off")) << "an ID counts";
    EXPECT_TRUE(meaningful("stopped|||||||||Record||||||0|||0|||off"));
    EXPECT_TRUE(meaningful("stopped|||Song||||||||||||0|||0|||off"));
}

TEST(MusicReadScripts, MetadataReplyNeedsThreeFieldsAndOneText)
{
    EXPECT_EQ(Reads::readTrackMetadata(QStringLiteral(" Song ||| Band |||Record")),
              (MusicTrackMetadata{u"Song"_qs, u"Band"_qs, u"Record"_qs}));
    EXPECT_EQ(Reads::readTrackMetadata(QStringLiteral("Song|||Band")), std::nullopt);
    // Three fields are present but blank once trimmed, which counts as no metadata. One field with
    // text is enough, as the next case shows.
    EXPECT_EQ(Reads::readTrackMetadata(QStringLiteral(" ||| ||| ")), std::nullopt);
    EXPECT_EQ(Reads::readTrackMetadata(QStringLiteral("|||Band|||")), (MusicTrackMetadata{QString(), u"Band"_qs, QString()}));
}

} // namespace
} // namespace larkspin
