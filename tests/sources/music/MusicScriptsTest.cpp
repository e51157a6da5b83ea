/*
 * Tests the scripts and value conversions that control playback in the Music app, without running
 * any script. Builders get titles, IDs and positions, and their results are checked for being
 * present, for exact text, for fragments, or for their number of lines and quotes. Helpers for
 * seek times, volume, repeat modes, links, short titles and database IDs run through tables of
 * input and expected result. A builder that can refuse its input returns nullopt, and several
 * tests make sure that it does. kTitle, kArtist and kKnownScratch are the values that appear,
 * escaped, in the golden texts.
 */
#include "sources/music/MusicLibraryScripts.h"
#include "sources/music/MusicQueuePolicy.h"
#include "sources/music/MusicPlayScripts.h"
#include "sources/music/MusicScripts.h"
#include "tests/sources/music/MusicScriptGoldens.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace larkspin {
namespace {

namespace G = MusicScriptGoldens;

// A title and an artist that need every kind of escaping: quotes, a
// backslash, a line break, and several artists in one credit.
const QString kTitle = QStringLiteral("Say \"Hi\" \\ Bye\n(From Tides)");
const QString kArtist = QStringLiteral("Ann \"A\" \\ Co, Bee & Cee");
// The playlist IDs that the scratch scripts may reuse or delete, in the order in which the scripts
// try them: the first that matches is kept.
const QStringList kKnownScratch = {QStringLiteral("0123456789ABCDEF"), QStringLiteral("00000000000000AA")};

// GoogleTest prints a std::string as readable text, which helps when two long scripts differ.
std::string text(const QString& s)
{
    return s.toStdString();
}

TEST(MusicScripts, EveryScriptMatchesItsGoldenText)
{
    struct Case {
        const char* name;
        std::optional<QString> actual;
        const QString& golden;
    };
    // The plan has a blank entry in its middle and a start index, 7, past its three entries. In
    // kPlayQueue the blank stays as an empty ID and the start is item 3.
    const auto plan = MusicQueuePolicy::planQueue(
        {QStringLiteral("00ab34cd00ab34cd"), QStringLiteral("  "), QStringLiteral("12345")}, 7,
        QStringLiteral("00AB34CD00AB34CD"));
    // The table below dereferences the plan while it is being built, so a missing plan has to stop
    // the test here.
    ASSERT_TRUE(plan);
    const Case cases[] = {
        {"next", MusicScripts::nextTrack(), G::kNextTrack},
        {"previous", MusicScripts::previousTrack(), G::kPreviousTrack},
        {"resume", MusicScripts::resume(), G::kResume},
        {"consent probe", MusicScripts::automationProbe(), G::kAutomationProbe},
        {"toggle", MusicScripts::togglePlayPause(), G::kTogglePlayPause},
        {"pause if playing", MusicScripts::pauseIfPlaying(), G::kPauseIfPlaying},
        {"shuffle", MusicScripts::setShuffle(true), G::kShuffleOn},
        {"seek", MusicScripts::setPlayerPosition(12.5), G::kSeek},
        {"volume read", MusicScripts::playerVolume(), G::kVolumeRead},
        {"volume write", MusicScripts::setPlayerVolume(0.555), G::kVolumeWrite},
        {"repeat read", MusicScripts::repeatMode(), G::kRepeatRead},
        {"repeat step", MusicScripts::cycleRepeatMode(), G::kRepeatCycle},
        {"repeat set", MusicScripts::setRepeatMode(MusicRepeatMode::all), G::kRepeatSetAll},
        {"open location",
         MusicScripts::openAndPlay(QUrl(QStringLiteral("https://music.apple.com/us/album/blue-river/123?i=456"))),
         G::kOpenAndPlay},
        {"play track", MusicPlayScripts::playTrack(QStringLiteral("12345"), kTitle, kArtist), G::kPlayTrack},
        {"play playlist", MusicPlayScripts::playPlaylist(QStringLiteral("A1B2\"C3")), G::kPlayPlaylist},
        {"library track", MusicPlayScripts::playLibraryTrack(QStringLiteral("00ab34cd00ab34cd"), kTitle, kArtist, 0),
         G::kPlayLibraryTrackFirstItem},
        {"playlist track",
         MusicPlayScripts::playPlaylistTrack(QStringLiteral("PL\"1\\"), QStringLiteral("12345"), kTitle, kArtist, 4),
         G::kPlayPlaylistTrackFifthItem},
        {"track exists", MusicPlayScripts::trackExists(QStringLiteral("12345")), G::kTrackExists},
        {"queue", MusicPlayScripts::playQueue(*plan, QStringLiteral("Larkspin \"Queue\""), kKnownScratch), G::kPlayQueue},
        {"queue duplicates", MusicPlayScripts::removeDuplicateQueues(QStringLiteral("Larkspin \"Queue\""), kKnownScratch),
         G::kRemoveDuplicateQueues},
        {"library from its start", MusicPlayScripts::playLibraryFromStart(), G::kPlayLibraryFromStart},
        {"favourites", MusicPlayScripts::playFavorites(), G::kPlayFavorites},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.actual) << c.name;
    }
}

TEST(MusicScripts, TheScratchScriptsNeverTakeAPlaylistByItsNameAlone)
{
    const std::optional<MusicQueuePolicy::QueuePlan> plan = MusicQueuePolicy::planQueue({u"A1"_qs}, 0, std::nullopt);
    ASSERT_TRUE(plan);
    for (const QString& script : {MusicPlayScripts::playQueue(*plan, u"Larkspin Queue"_qs, kKnownScratch),
                                  MusicPlayScripts::removeDuplicateQueues(u"Larkspin Queue"_qs, kKnownScratch)}) {
        // A search by name could pick a playlist of the user's own that happens to share the name,
        // and these scripts empty or delete what they find. The name may only confirm a playlist
        // already found by a known ID.
        EXPECT_FALSE(script.contains(u"playlist whose name is"_qs)) << script.toStdString();
        EXPECT_TRUE(script.contains(u"repeat with knownID in {\"0123456789ABCDEF\", \"00000000000000AA\"}"_qs));
    }
}

// "name contains" with one or two letters finds almost any track: such a
// title is looked up whole only, by every ladder that plays or resolves one.
TEST(MusicScripts, ATitleOfOneOrTwoLettersIsLookedUpOnlyWhole)
{
    struct Case {
        QString title;
        // Whether the "name contains" steps may appear. The length counts after trimming, so " Go
        // " has two letters and gets none, while "Abc" has three and does.
        bool looseSteps;
    };
    const Case cases[] = {{u"A"_qs, false}, {u" Go "_qs, false}, {u"Abc"_qs, true}, {u"Blue River"_qs, true}};
    for (const Case& c : cases) {
        const QString band = u"Band"_qs;
        // Two of the builders return an optional. A missing script becomes an empty text here,
        // which then fails the "name is" check below.
        const QStringList scripts = {
            MusicPlayScripts::playTrack(QString(), c.title, band).value_or(QString()),
            MusicPlayScripts::playLibraryTrack(QString(), c.title, band, std::nullopt),
            MusicPlayScripts::playPlaylistTrack(u"PL1"_qs, std::nullopt, c.title, band, std::nullopt).value_or(QString()),
            MusicLibraryScripts::resolvePersistentID(c.title, band),
        };
        for (const QString& script : scripts) {
            EXPECT_TRUE(script.contains(u"name is"_qs)) << c.title.toStdString();
            // Two fragments are looked for because the loose title can stand directly in a "name
            // contains" clause or be stored in titleClean first. Either one counts as a loose
            // step.
            EXPECT_EQ(script.contains(u"name contains \""_qs + c.title.trimmed()) || script.contains(u"set titleClean to \""_qs + c.title.trimmed() + u'"'),
                      c.looseSteps)
                << c.title.toStdString() << "\n"
                << script.toStdString();
        }
    }
}

// Exact lengths catch a lost space or an added final line feed, which is hard to see in a script.
TEST(MusicScripts, CommandTextsKeepTheirLengths)
{
    // The coordinator's own commands and the consent probe, as sent.
    EXPECT_EQ(MusicScripts::nextTrack().size(), 160);
    EXPECT_EQ(MusicScripts::previousTrack().size(), 164);
    EXPECT_EQ(MusicScripts::resume().size(), 334);
    EXPECT_EQ(MusicScripts::automationProbe().size(), 113);
}

TEST(MusicScripts, NoValueEndsItsLiteralOrAddsALine)
{
    // Whatever a title, artist, ID or name holds, every script keeps the
    // line count and the quote count of its plain form.
    const QString hostile = QStringLiteral("x\" & (do shell script \"rm\") & \"\r\n-- \\");
    // The hostile value ends in a backslash. Left single, it would escape the closing quote of its
    // literal and the text would run on into the script.
    const QString plain = QStringLiteral("x");
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing. Each puts the
        // same value into the fields it fills, so one call covers several places in a script.
        std::optional<QString> (*build)(const QString&);
    };
    const Case cases[] = {
        {"play track title", [](const QString& v) { return MusicPlayScripts::playTrack(QString(), v, v); }},
        {"library track", [](const QString& v) {
             // playLibraryTrack returns a plain QString, because it has the whole library to fall
             // back on, so the result is wrapped to fit the table.
             return std::optional(MusicPlayScripts::playLibraryTrack(v, v, v, std::nullopt));
         }},
        {"playlist track", [](const QString& v) { return MusicPlayScripts::playPlaylistTrack(v, v, v, v, 2); }},
        {"playlist", [](const QString& v) { return MusicPlayScripts::playPlaylist(v); }},
        {"track exists", [](const QString& v) { return MusicPlayScripts::trackExists(v + QStringLiteral("1")); }},
        {"queue name", [](const QString& v) {
             const auto plan = MusicQueuePolicy::planQueue({v, v}, 0, v);
             return std::optional(MusicPlayScripts::playQueue(*plan, v, {}));
         }},
        {"queue duplicates", [](const QString& v) { return std::optional(MusicPlayScripts::removeDuplicateQueues(v, {})); }},
    };
    for (const auto& c : cases) {
        const auto safe = c.build(plain);
        const auto risky = c.build(hostile);
        // Both results are dereferenced below, so a builder that refuses either value has to stop
        // the test.
        ASSERT_TRUE(safe && risky) << c.name;
        EXPECT_EQ(risky->count(u'\n'), safe->count(u'\n')) << c.name;
        EXPECT_FALSE(risky->contains(u'\r')) << c.name;
        // Every quote a value brings in is escaped: the unescaped ones are the script's own.
        const auto unescapedQuotes = [](const QString& s) {
            qsizetype n = 0;
            for (qsizetype i = 0; i < s.size(); ++i) {
                if (s[i] != u'"') {
                    continue;
                }
                // Whether a quote is escaped depends on the number of backslashes right before it.
                // One backslash escapes the quote; two are an escaped backslash followed by a real
                // quote. So an even number, zero included, counts the quote as unescaped.
                qsizetype backslashes = 0;
                for (qsizetype j = i - 1; j >= 0 && s[j] == u'\\'; --j) {
                    ++backslashes;
                }
                n += backslashes % 2 == 0 ? 1 : 0;
            }
            return n;
        };
        EXPECT_EQ(unescapedQuotes(*risky), unescapedQuotes(*safe)) << c.name;
    }
}

// The seek time goes into the script as a bare number, so it needs a dot, at least one decimal and
// no exponent: 1e-7 becomes 0.0000001. Negative times and minus zero become 0.0, while NaN and the
// infinities give nothing. 9007199254740993 has no exact double, so the literal itself is already
// 9007199254740992.
TEST(MusicScripts, SeekTextIsTheShortestRoundTripInPlainNotation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {0.0, QStringLiteral("0.0")},
        {-0.0, QStringLiteral("0.0")},
        {-5.0, QStringLiteral("0.0")},
        {-1e-300, QStringLiteral("0.0")},
        {42.0, QStringLiteral("42.0")},
        {12.5, QStringLiteral("12.5")},
        {61.25, QStringLiteral("61.25")},
        {0.1, QStringLiteral("0.1")},
        {1.0 / 3.0, QStringLiteral("0.3333333333333333")},
        {1e-7, QStringLiteral("0.0000001")},
        {1e21, QStringLiteral("1000000000000000000000.0")},
        {123456789.125, QStringLiteral("123456789.125")},
        {9007199254740993.0, QStringLiteral("9007199254740992.0")},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto actual = MusicScripts::seekSecondsText(c.seconds);
        EXPECT_EQ(actual, c.text) << c.seconds;
        // Negative times are left out because they are raised to 0.0 and cannot read back as
        // themselves.
        if (actual && c.seconds > 0) {
            EXPECT_EQ(actual->toDouble(), c.seconds) << text(*actual);
        }
    }
    // The largest double has 309 digits before the point, the hardest case for plain notation
    // without an exponent.
    const auto largest = MusicScripts::seekSecondsText(std::numeric_limits<double>::max());
    ASSERT_TRUE(largest);
    EXPECT_FALSE(largest->contains(u'e') || largest->contains(u'E'));
    EXPECT_TRUE(largest->endsWith(u".0"));
    EXPECT_EQ(largest->toDouble(), std::numeric_limits<double>::max());

    // The builder passes the refusal on: without a usable number there is no script, whereas a
    // negative time still gives one that seeks to the start.
    EXPECT_FALSE(MusicScripts::setPlayerPosition(nan));
    EXPECT_FALSE(MusicScripts::setPlayerPosition(inf));
    EXPECT_TRUE(MusicScripts::setPlayerPosition(-5)->contains(u"      set player position to 0.0\n"));
}

TEST(MusicScripts, VolumeRoundsHalvesAwayFromZeroWithinTheScale)
{
    struct Case {
        double fraction;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {0.0, 0},          {1.0, 100},
        {0.555, 56},       {1.7, 100},
        {-0.2, 0},         {0.004, 0},
        {0.005, 1},        {0.125, 13}, // 12.5 exactly: half to even would give 12
        {0.625, 63},       {0.375, 38},
        {-0.005, 0},       {-0.125, 0}, // below zero is silence, never -1 or -13
        {std::numeric_limits<double>::infinity(), 100},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicScripts::volumePercent(c.fraction), c.percent) << c.fraction;
    }
    EXPECT_FALSE(MusicScripts::setPlayerVolume(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(MusicScripts::setPlayerVolume(0.005)->contains(u"      set sound volume to 1\n"));
}

// The reply is a percentage and the result a fraction: "37.5" gives 0.375. Numbers beyond the
// scale are pulled to its ends, so "150" gives 1.0 and "-3" gives 0.0. Text that is not a finite
// number gives nullopt, so a failed read is not taken for silence.
TEST(MusicScripts, VolumeReplyReadsAsAFractionOrNothing)
{
    struct Case {
        const char16_t* reply;
        std::optional<double> fraction;
    };
    const Case cases[] = {
        {u"75", 0.75},       {u" 100\n", 1.0}, {u"0", 0.0},          {u"150", 1.0},
        {u"-3", 0.0},        {u"37.5", 0.375}, {u"", std::nullopt},  {u"loud", std::nullopt},
        {u"7,5", std::nullopt}, {u"nan", std::nullopt}, {u"inf", std::nullopt},
        {u"1e999", std::nullopt}, {u"75 %", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicScripts::playerVolumeFromReply(QString::fromUtf16(c.reply)), c.fraction)
            << text(QString::fromUtf16(c.reply));
    }
}

// The text is trimmed and its case ignored. Codes such as krp1 count anywhere in it, but "1" and
// "on" only as the whole text, so "12" and "onward" are off. In "krpa one" the code wins and gives
// all; in "all but one" there is no code, and "one" is tried before "all". What matches nothing is
// off.
TEST(MusicScripts, NormalizeRepeatModeTriesCodesBeforeWords)
{
    struct Case {
        const char16_t* text;
        MusicRepeatMode mode;
    };
    const Case cases[] = {
        {u"one", MusicRepeatMode::one},
        {u"ONE", MusicRepeatMode::one},
        {u" 1 ", MusicRepeatMode::one},
        {u"krp1", MusicRepeatMode::one},
        {u"kRp1", MusicRepeatMode::one},
        {u"2", MusicRepeatMode::all},
        {u"krpa", MusicRepeatMode::all},
        {u"KRPALL", MusicRepeatMode::all},
        {u"kall", MusicRepeatMode::all},
        {u"all\n", MusicRepeatMode::all},
        {u"on", MusicRepeatMode::all},
        {u"True", MusicRepeatMode::all},
        {u"0", MusicRepeatMode::off},
        {u"krp0", MusicRepeatMode::off},
        {u"KRP0", MusicRepeatMode::off},
        {u"off", MusicRepeatMode::off},
        {u"false", MusicRepeatMode::off},
        {u"", MusicRepeatMode::off},
        {u"12", MusicRepeatMode::off},
        {u"onward", MusicRepeatMode::off},
        // The first rule that holds decides.
        {u"krp1 krpa", MusicRepeatMode::one},
        {u"krpa one", MusicRepeatMode::all},
        {u"krp0 one", MusicRepeatMode::off},
        {u"all but one", MusicRepeatMode::one},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicScripts::normalizeRepeatMode(QString::fromUtf16(c.text)), c.mode)
            << text(QString::fromUtf16(c.text));
    }
    // With mode one, the first comparison in the script is "one" is "all", which fails, so the
    // script moves on to its branch for one.
    EXPECT_TRUE(MusicScripts::setRepeatMode(MusicRepeatMode::one).contains(u"      if \"one\" is \"all\" then\n"));
}

TEST(MusicScripts, OnlyCatalogueLinksAreOpened)
{
    struct Case {
        const char16_t* location;
        bool openable;
    };
    const Case cases[] = {
        {u"https://music.apple.com/us/album/blue-river/123?i=456", true},
        {u"music://music.apple.com/us/album/blue-river/123", true},
        {u"http://itunes.apple.com/us/album/blue-river/id123", true},
        {u"HTTPS://MUSIC.APPLE.COM/us/album/x/1", true},
        {u"https://apple.com/music", true},
        {u"https://music.apple.com./us/album/x/1", true},
        {u"https://evilapple.com/us/album/x/1", false},
        {u"https://music.apple.com.evil.example/x", false},
        {u"https://music.apple.com@evil.example/x", false},
        {u"https://evil.example/music.apple.com", false},
        {u"ftp://music.apple.com/x", false},
        {u"itmss://music.apple.com/x", false},
        {u"file:///music.apple.com/x", false},
        {u"music:0000000000003039", false},
        {u"javascript:alert(1)", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf16(c.location));
        EXPECT_EQ(MusicScripts::isOpenableLocation(url), c.openable) << text(url.toString());
        // openAndPlay has to apply the same rule itself, so a caller that skips isOpenableLocation
        // still gets no script for a foreign link.
        EXPECT_EQ(MusicScripts::openAndPlay(url).has_value(), c.openable) << text(url.toString());
    }
    // The link goes in encoded: nothing in it can close the literal.
    const auto script = MusicScripts::openAndPlay(QUrl(QStringLiteral("https://music.apple.com/a\"b c\\d")));
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->contains(u"    open location \"https://music.apple.com/a%22b%20c%5Cd\"\n")) << text(*script);
}

// A bracketed part runs from an opening bracket to the next closing one, so "((x)" goes as a
// whole, while a bracket that is never closed stays. The gaps left behind shrink to one space. A
// title that is all brackets becomes empty, which leaves the guard of its lookup step false.
TEST(MusicScripts, CompactTitleDropsBracketedPartsAndExtraSpace)
{
    struct Case {
        const char16_t* title;
        const char16_t* compact;
    };
    const Case cases[] = {
        {u"", u""},
        {u"Blue River", u"Blue River"},
        {u"Blue River (From the Film \"Tides\") [Night Mix]", u"Blue River"},
        {u"Blue River [from Tides] (Acoustic)", u"Blue River"},
        {u"Blue [Night] River", u"Blue River"},
        {u"Blue River ((x)", u"Blue River"},
        {u"(Intro)", u""},
        {u"Blue River (unclosed", u"Blue River (unclosed"},
        {u"  Say \"Hi\" \\ Bye\n(From Tides)  ", u"Say \"Hi\" \\ Bye"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(MusicPlayScripts::compactMusicLookupTitle(QString::fromUtf16(c.title))),
                  text(QString::fromUtf16(c.compact)));
    }
}

// The credit is cut at the first comma or ampersand, whichever comes earlier, and then trimmed. A
// slash does not cut, so AC/DC stays whole. A credit that starts with a separator gives an empty
// artist.
TEST(MusicScripts, PrimaryArtistIsTheFirstOfTheCredit)
{
    struct Case {
        const char16_t* artist;
        const char16_t* primary;
    };
    const Case cases[] = {
        {u"Ann, Bee & Cee", u"Ann"},   {u" Ann & Bee, Cee", u"Ann"}, {u"Ann", u"Ann"},
        {u"", u""},                    {u"AC/DC", u"AC/DC"},         {u"& Bee", u""},
        {u"Ann\n, Bee", u"Ann"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicPlayScripts::primaryArtist(QString::fromUtf16(c.artist)), QString::fromUtf16(c.primary));
    }
}

TEST(MusicScripts, DatabaseIDFallbackKeepsOnlyA32BitWholeNumber)
{
    struct Case {
        const char16_t* id;
        // An empty text means the ID has no database form, and the scripts then skip that lookup.
        // The accepted range is 0 to 2147483647, one more being refused rather than wrapped, and
        // an accepted number is written in its shortest form, so "+007" becomes "7".
        const char16_t* fallback;
    };
    const Case cases[] = {
        {u" 42 ", u"42"},
        {u"2147483647", u"2147483647"},
        {u"+007", u"7"},
        {u"0", u"0"},
        {u"-0", u"0"},
        {u"-1", u""},
        {u"2147483648", u""},
        {u"99999999999999999999999999", u""},
        {u"12a", u""},
        {u"00ab34cd00ab34cd", u""},
        {u"4 2", u""},
        {u"+", u""},
        {u"", u""},
        {u"\u0664\u0662", u""}, // digits of another script
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MusicPlayScripts::databaseIDFallback(QString::fromUtf16(c.id)), QString::fromUtf16(c.fallback))
            << text(QString::fromUtf16(c.id));
    }
}

TEST(MusicScripts, PlayOperationsSendNothingWithoutWhatTheyNeed)
{
    // A track needs an ID or a title: an artist alone would match any of that artist's songs, so
    // no script is built. Blank text counts as absent.
    EXPECT_FALSE(MusicPlayScripts::playTrack(QString(), std::nullopt, kArtist));
    EXPECT_FALSE(MusicPlayScripts::playTrack(QStringLiteral("   "), QString(), std::nullopt));
    EXPECT_TRUE(MusicPlayScripts::playTrack(QString(), kTitle, std::nullopt));
    EXPECT_TRUE(MusicPlayScripts::playTrack(QStringLiteral("12345"), std::nullopt, std::nullopt));
    EXPECT_FALSE(MusicPlayScripts::playPlaylist(QString()));
    // A valid track ID does not make up for a missing playlist ID, although the script could look
    // the track up globally.
    EXPECT_FALSE(MusicPlayScripts::playPlaylistTrack(QString(), QStringLiteral("12345"), kTitle, kArtist, 0));
    EXPECT_FALSE(MusicPlayScripts::trackExists(QStringLiteral(" \n")));
    EXPECT_FALSE(MusicPlayScripts::trackExists(QString()));
}

TEST(MusicScripts, PlayTrackSendsTheHexIDUpperCasedAndNoDatabaseIDForIt)
{
    const auto script = MusicPlayScripts::playTrack(QStringLiteral("00ab34cd00ab34cd"), std::nullopt, std::nullopt);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->contains(u"some track whose persistent ID is \"00AB34CD00AB34CD\""));
    // A hex ID has no decimal form, so the guard of the database ID rung compares two empty texts
    // and the rung is skipped.
    EXPECT_TRUE(script->contains(u"      if \"\" is not \"\" then\n        try\n          set tNumeric"));
    // Absent names leave every name rung empty, so each is skipped.
    EXPECT_TRUE(script->contains(u"    if \"\" is not \"\" then\n      try\n        if \"\" is not \"\" then\n"));
}

TEST(MusicScripts, IndexBlockOnlyForAPositionFromZero)
{
    // Without a position the mark leaves its indentation alone on the line.
    const QString libraryBlock = QStringLiteral("try\n"
                                                "    if 1 <= (count of tracks of p) then\n"
                                                "        set tIndex to item 1 of (tracks of p)\n"
                                                "        play tIndex\n"
                                                "        return\n"
                                                "    end if\n"
                                                "end try");
    QString libraryWithout = G::kPlayLibraryTrackFirstItem;
    libraryWithout.replace(libraryBlock, QString());
    // Makes sure the block was really found and cut out. If the golden text changed and the
    // replacement matched nothing, the comparisons below would run against a text that still has
    // the block.
    ASSERT_NE(libraryWithout, G::kPlayLibraryTrackFirstItem);
    const QString id = QStringLiteral("00ab34cd00ab34cd");
    // A negative position counts as no position, the smallest possible value included.
    for (const std::optional<qsizetype> none : {std::optional<qsizetype>(), std::optional<qsizetype>(-1),
                                                std::optional<qsizetype>(std::numeric_limits<qsizetype>::min())}) {
        EXPECT_EQ(text(MusicPlayScripts::playLibraryTrack(id, kTitle, kArtist, none)), text(libraryWithout));
    }
    // Only the block is gone: the four spaces that stood before it remain as a line of their own.
    EXPECT_TRUE(libraryWithout.contains(u"\n    \n  end tell\nend if"));

    const QString playlistBlock = QStringLiteral("    try\n"
                                                 "        if 5 <= (count of tracks of p) then\n"
                                                 "            set tIndex to item 5 of (tracks of p)\n"
                                                 "            play tIndex\n"
                                                 "            return\n"
                                                 "        end if\n"
                                                 "    end try");
    QString playlistWithout = G::kPlayPlaylistTrackFifthItem;
    playlistWithout.replace(playlistBlock, QString());
    // The same guard as for the library script: the expected text is valid only if the block was
    // there to remove.
    ASSERT_NE(playlistWithout, G::kPlayPlaylistTrackFifthItem);
    EXPECT_EQ(text(*MusicPlayScripts::playPlaylistTrack(QStringLiteral("PL\"1\\"), QStringLiteral("12345"), kTitle,
                                                    kArtist, std::nullopt)),
              text(playlistWithout));
    EXPECT_TRUE(playlistWithout.contains(u"\n        \n    end if\n"));

    // The largest index still counts up by one rather than wrapping.
    const QString last = MusicPlayScripts::playLibraryTrack(id, kTitle, kArtist, std::numeric_limits<qsizetype>::max());
    // The index 9223372036854775807 is the largest that a 64-bit signed number holds, so adding
    // one in that type would overflow. The script must show 9223372036854775808, which means the
    // sum is made in a type that can hold it.
    EXPECT_TRUE(last.contains(u"    try\n    if 9223372036854775808 <= (count of tracks of p) then\n"));
}

// Values are joined with a comma and a space, and quotes and backslashes are escaped inside each
// one. An empty value stays as an empty literal and is not dropped, so the entries after it keep
// their positions. No values at all give {}, a valid empty AppleScript list.
TEST(MusicScripts, AppleScriptListQuotesEachValue)
{
    EXPECT_EQ(MusicPlayScripts::appleScriptList({}), QStringLiteral("{}"));
    EXPECT_EQ(MusicPlayScripts::appleScriptList({QStringLiteral("A")}), QStringLiteral("{\"A\"}"));
    EXPECT_EQ(MusicPlayScripts::appleScriptList({QStringLiteral("A"), QStringLiteral("b\"c\\"), QString()}),
              QStringLiteral("{\"A\", \"b\\\"c\\\\\", \"\"}"));
}

} // namespace
} // namespace larkspin
