/*
 * Pins how raw track texts become the keys and answers by which two readings count as the same
 * track. The key tests feed texts with stray spaces, mixed case and odd durations, then compare
 * the result with a literal or with a hash of the text as it should look after cleaning. A
 * persistent ID decides the key whenever it is not blank; otherwise the metadata does. The
 * remaining tests cover the readable snapshot identity, title comparison, repeat modes and
 * optional texts. The tests share no state, so their order does not matter.
 */
#include "nowplaying/MusicIdentityPolicy.h"

#include "core/Normalizer.h"
#include "sources/music/MusicNowPlaying.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace larkspin {
namespace {

using namespace MusicIdentityPolicy;

std::string str(const QString& s)
{
    return s.toStdString();
}

// Takes the text already cleaned and joined, so a wrong field order, separator or cleaning step
// shows up as a different hash. The hash comes from the same Normalizer, so a change of the hash
// itself goes unnoticed here.
QString metaHash(const char* joined)
{
    return QStringLiteral("meta:") + Normalizer::stableHash(QString::fromUtf8(joined));
}

TEST(MusicKeys, PersistentIDWinsTrimmedAndLowerCased)
{
    const QString pid = QStringLiteral("  ABCDEF0123456789\n");
    EXPECT_EQ(str(musicSelectionKey(pid, u"Song"_qs, u"Artist"_qs, u"Album"_qs)), "music:abcdef0123456789");
    EXPECT_EQ(str(musicTrackKey(pid, u"Song"_qs, u"Artist"_qs, u"Album"_qs, 200)), "music:abcdef0123456789");
    // Not normalised further: a decimal ID stays decimal.
    EXPECT_EQ(str(musicSelectionKey(u"12345"_qs, {}, {}, {})), "music:12345");
}

TEST(MusicKeys, MetadataKeysHashArtistTitleAlbumInThatOrder)
{
    // A persistent ID of one space counts as missing, which is why the hashed form is expected.
    EXPECT_EQ(musicSelectionKey(u" "_qs, u"  Song "_qs, u" ARTIST"_qs, u"Album  "_qs), metaHash("artist|song|album"));
    // 200.5 must give 201: rounding halves to the even number would give 200. The 199.5 case
    // further down cannot tell the two apart.
    EXPECT_EQ(musicTrackKey({}, u"Song"_qs, u"Artist"_qs, u"Album"_qs, 200.5), metaHash("artist|song|album|201"));
    // Without a persistent ID the two keys of one track differ.
    EXPECT_NE(musicSelectionKey({}, u"Song"_qs, u"Artist"_qs, u"Album"_qs),
              musicTrackKey({}, u"Song"_qs, u"Artist"_qs, u"Album"_qs, 200));
}

TEST(MusicKeys, TrackKeyUsesWholeSecondsAndCountsBadDurationsAsZero)
{
    struct Case {
        double duration;
        const char* seconds;
    };
    const Case cases[] = {
        {200.4, "200"},
        {199.6, "200"},
        {199.5, "200"},
        {0.4, "0"},
        {0, "0"},
        {-12, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        const QString expected = metaHash((std::string("a|t|b|") + c.seconds).c_str());
        EXPECT_EQ(musicTrackKey({}, u"t"_qs, u"a"_qs, u"b"_qs, c.duration), expected) << c.duration;
    }
}

// The two keys treat a blank title differently. The selection key is empty even though artist and
// album are present, while the track key is still hashed, with an empty place between the first
// two separators.
TEST(MusicKeys, TitleThatCleansToNothing)
{
    EXPECT_EQ(str(musicSelectionKey({}, u"   "_qs, u"Artist"_qs, u"Album"_qs)), "");
    EXPECT_EQ(musicTrackKey({}, u"   "_qs, u"Artist"_qs, u"Album"_qs, 0), metaHash("artist||album|0"));
}

TEST(MusicKeys, CanonicallyEquivalentTextsGiveOneKey)
{
    const QString composed = QStringLiteral("Caf\u00e9");
    const QString decomposed = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(musicSelectionKey({}, composed, composed, {}), musicSelectionKey({}, decomposed, decomposed, {}));
    EXPECT_TRUE(sameSong(composed, decomposed));
}

// The identity is readable text with the title first, unlike the hashed keys, which put the artist
// first. Empty fields keep their separators, so an artist alone gives "meta:|artist|"; with all
// fields blank the identity is empty.
TEST(MusicSnapshot, IdentityAndMetadata)
{
    struct Case {
        const char* name;
        MusicNowPlaying reading;
        const char* identity;
        bool hasMetadata;
    };
    const Case cases[] = {
        {"upper-case ID", {.title = u"Song"_qs, .persistentID = u" ABCDEF0123456789 "_qs}, "music:abcdef0123456789",
         true},
        {"title first, plain text", {.title = u" Song "_qs, .artist = u"Artist"_qs, .album = u"ALBUM"_qs},
         "meta:song|artist|album", true},
        {"artist only", {.artist = u"Artist"_qs}, "meta:|artist|", true},
        {"blank", {.title = u"  "_qs, .artist = u"\n"_qs, .album = u""_qs, .persistentID = u" "_qs}, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(musicSnapshotIdentity(c.reading)), c.identity) << c.name;
        EXPECT_EQ(musicSnapshotHasMetadata(c.reading), c.hasMetadata) << c.name;
    }
}

// Two empty titles are not the same song: a missing title must not match another missing title.
TEST(MusicSameSong, ComparesCleanedTitles)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Song", " song ", true},
        {"Song", "Other", false},
        {"", "", false},
        {"  ", "Song", false},
        {"Song", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameSong(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
    }
}

// Case and outer spaces are ignored. Words such as "one" also count inside a longer text, but
// digits must be the whole text, so "12" is off although it contains both 1 and 2.
TEST(MusicRepeatMode, NormalisesEveryKnownForm)
{
    struct Case {
        std::optional<QString> text;
        RepeatModeState mode;
    };
    const Case cases[] = {
        {u"2"_qs, RepeatModeState::all},
        {u"kRpA"_qs, RepeatModeState::all},
        {u"KRPALL"_qs, RepeatModeState::all},
        {u"true"_qs, RepeatModeState::all},
        {u" on "_qs, RepeatModeState::all},
        {u"all"_qs, RepeatModeState::all},
        {u"1"_qs, RepeatModeState::one},
        {u"krp1"_qs, RepeatModeState::one},
        {u"  one "_qs, RepeatModeState::one},
        // "one" is tried before "all".
        {u"one-all"_qs, RepeatModeState::one},
        {u"0"_qs, RepeatModeState::off},
        {u"krp0"_qs, RepeatModeState::off},
        {u"off"_qs, RepeatModeState::off},
        {u""_qs, RepeatModeState::off},
        {std::nullopt, RepeatModeState::off},
        {u"12"_qs, RepeatModeState::off},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedRepeatMode(c.text), c.mode) << str(c.text.value_or(u"<none>"_qs));
    }
}

// Blank text becomes nullopt rather than an empty string, and only the outer whitespace goes: the
// space inside "x y" stays.
TEST(MusicOptionalTrimmed, DropsBlankTexts)
{
    EXPECT_EQ(optionalTrimmed(std::nullopt), std::nullopt);
    EXPECT_EQ(optionalTrimmed(u" \n "_qs), std::nullopt);
    EXPECT_EQ(optionalTrimmed(u"  x y \t"_qs), u"x y"_qs);
}

} // namespace
} // namespace larkspin
