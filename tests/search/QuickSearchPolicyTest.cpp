/*
 * Checks the small rules that decide what the quick search panel offers: source marks and their
 * disclaimer, number shortcuts, the next steps below the results, and where a recognised song can
 * be searched. Each rule is a function of its arguments, so most tests walk a table of inputs and
 * expected answers without any setup. Values with a text form are also turned into text and back,
 * so that a name added on one side alone is caught. The Spotify search addresses are compared in
 * encoded form, where a badly escaped query would show.
 */
#include "search/QuickSearchNextStepPolicy.h"
#include "search/QuickSearchSourceMarkPolicy.h"
#include "search/QuickSearchSourceNumberPolicy.h"
#include "search/RecognitionPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using QuickSearchNextStepPolicy::Context;
using QuickSearchNextStepPolicy::SourceKind;
using QuickSearchNextStepPolicy::Step;
using QuickSearchSourceMarkPolicy::Mark;
using Refusal = YouTubeSearchFallbackPolicy::Refusal;

TEST(QuickSearchSourceMarkPolicy, theDisclaimerNeedsBothBrandMarks)
{
    const Mark spotify = Mark::spotifyOfficial();
    const Mark music = Mark::musicAppIcon();
    const Mark folder = Mark::symbol(u"folder"_qs);
    struct Case {
        QList<Mark> marks;
        bool shows;
    };
    // Two marks of the same brand do not count as both, and a plain symbol counts as neither.
    // Order and repeats make no difference, as the last case shows.
    const Case cases[] = {
        {{}, false},
        {{spotify, spotify}, false},
        {{spotify, music}, true},
        {{folder, music}, false},
        {{folder, spotify, folder, music, music}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickSearchSourceMarkPolicy::showsDisclaimer(c.marks), c.shows) << c.marks.size();
}

TEST(QuickSearchSourceMarkPolicy, eachSourceHasItsMarkAndName)
{
    using QuickSearchSourceMarkPolicy::Source;
    EXPECT_EQ(QuickSearchSourceMarkPolicy::mark(Source::youtube), Mark::symbol(u"play.rectangle"_qs));
    EXPECT_EQ(QuickSearchSourceMarkPolicy::mark(Source::subsonic), Mark::symbol(u"music.note.house"_qs));
    EXPECT_EQ(QuickSearchSourceMarkPolicy::mark(Source::appleMusic), Mark::musicAppIcon());
    EXPECT_EQ(QuickSearchSourceMarkPolicy::sourceFor(PlaybackSource::music), Source::appleMusic);
    EXPECT_EQ(QuickSearchSourceMarkPolicy::sourceFor(PlaybackSource::localFiles), Source::localFiles);
    // Walks the full list of sources, so one whose text cannot be read back fails here.
    for (Source source : QuickSearchSourceMarkPolicy::allSources())
        EXPECT_EQ(QuickSearchSourceMarkPolicy::sourceFromString(QuickSearchSourceMarkPolicy::toString(source)), source);
    // A near miss in spelling is refused rather than mapped to the closest source.
    EXPECT_EQ(QuickSearchSourceMarkPolicy::sourceFromString(u"local_files"), std::nullopt);
}

// The numbers follow the panel's picker: a source this system does not offer
// takes no number, so the ones after it move up.
TEST(QuickSearchSourceNumberPolicy, theOfferedSourcesAreNumberedInThePickersOrder)
{
    using enum PlaybackSource;
    using QuickSearchSourceNumberPolicy::Offered;
    struct Case {
        Offered offered;
        QList<PlaybackSource> numbered;
    };
    // Fields left out of an entry keep their defaults. The first two cases expect neither
    // self-hosted nor local files, so both must be off unless switched on.
    const Case cases[] = {
        {{.musicInstalled = false}, {youtube, spotify}},
        {{.musicInstalled = true}, {youtube, music, spotify}},
        {{.musicInstalled = false, .localFilesEnabled = true}, {youtube, spotify, localFiles}},
        {{.musicInstalled = false, .selfHostedEnabled = true}, {youtube, spotify, subsonic}},
        {{.musicInstalled = false, .selfHostedEnabled = true, .localFilesEnabled = true},
         {youtube, spotify, subsonic, localFiles}},
        {{.musicInstalled = true, .selfHostedEnabled = false, .localFilesEnabled = true},
         {youtube, music, spotify, localFiles}},
        {{.musicInstalled = true, .selfHostedEnabled = true, .localFilesEnabled = true},
         {youtube, music, spotify, subsonic, localFiles}},
    };
    for (const Case& c : cases) {
        const Offered& in = c.offered;
        // Three digits for music, self-hosted and local files, so a failure under "101" means
        // music and local files were offered without the self-hosted source.
        const std::string label = std::to_string(in.musicInstalled) + std::to_string(in.selfHostedEnabled)
            + std::to_string(in.localFilesEnabled);
        EXPECT_EQ(QuickSearchSourceNumberPolicy::numberedSources(in), c.numbered) << label;
        // Numbers start at 1, so 0 and one past the last offered source both give no source.
        EXPECT_EQ(QuickSearchSourceNumberPolicy::sourceAt(in, 0), std::nullopt) << label;
        EXPECT_EQ(QuickSearchSourceNumberPolicy::sourceAt(in, int(c.numbered.size()) + 1), std::nullopt) << label;
        for (PlaybackSource source : {youtube, music, spotify, subsonic, localFiles}) {
            // A source that is not offered has index -1 and so no number. Spotify sits at index 1
            // without the Music app, giving number 2 and the hint "Ctrl+2"; with the app it moves
            // to 3.
            const qsizetype index = c.numbered.indexOf(source);
            const std::optional<int> number = index < 0 ? std::nullopt : std::optional(int(index) + 1);
            EXPECT_EQ(QuickSearchSourceNumberPolicy::numberOf(in, source), number) << label << toString(source).toStdString();
            // The reverse lookup must lead back to the same source, or the key would open
            // something other than its hint says.
            if (number)
                EXPECT_EQ(QuickSearchSourceNumberPolicy::sourceAt(in, *number), source) << label;
            EXPECT_EQ(QuickSearchSourceNumberPolicy::keyHint(in, source),
                      number ? u"Ctrl+"_qs + QString::number(*number) : QString())
                << label << toString(source).toStdString();
        }
    }
}

TEST(QuickSearchNextStepPolicy, stepsFollowTheSourceAndWhatIsConnected)
{
    // Sets just the source and the query. Everything else keeps its default, so each case below
    // has to state what it changes.
    auto context = [](SourceKind source, QString query) {
        Context c;
        c.source = source;
        c.query = std::move(query);
        return c;
    };
    // The contexts are built by copying, so each one carries over the settings of the one before
    // it. Their order matters: youtubeShared is signed in with Apple Music connected because
    // youtubeBusy was.
    Context youtubeOut = context(SourceKind::youtube, u"song"_qs);
    Context youtubeNoKey = youtubeOut;
    youtubeNoKey.youtubeCanSignIn = false;
    Context youtubeBusy = youtubeOut;
    youtubeBusy.youtubeSignedIn = true;
    youtubeBusy.appleMusicConnected = true;
    youtubeBusy.youtubeRefusal = Refusal::busy;
    Context youtubeShared = youtubeBusy;
    youtubeShared.youtubeRefusal = Refusal::sharedLimit;
    Context youtubePersonalNoMusic = youtubeShared;
    youtubePersonalNoMusic.youtubeRefusal = Refusal::personalLimit;
    // Taken away again, so the limit case has no other service to suggest.
    youtubePersonalNoMusic.appleMusicConnected = false;
    Context spotifyOut = context(SourceKind::spotify, u"song"_qs);
    Context spotifyOutWithMusic = spotifyOut;
    spotifyOutWithMusic.appleMusicConnected = true;
    // Apple Music stays connected here, so the empty result expected for this context shows that a
    // connected Spotify is enough to remove that suggestion.
    Context spotifyIn = spotifyOutWithMusic;
    spotifyIn.spotifyConnected = true;

    struct Case {
        const char* name;
        Context context;
        QList<Step> steps;
    };
    // A busy refusal offers nothing even with Apple Music connected, while the shared limit in the
    // same setting suggests it. A query made of white space gives no steps whatever the source.
    const Case cases[] = {
        {"blank query", context(SourceKind::youtube, u" \n\t"_qs), {}},
        {"youtube signed out", youtubeOut, {Step::signInYouTube}},
        {"youtube in a build without the Google key", youtubeNoKey, {}},
        {"youtube busy", youtubeBusy, {}},
        {"youtube shared limit", youtubeShared, {Step::searchAppleMusicInstead}},
        {"youtube limit without Apple Music", youtubePersonalNoMusic, {}},
        {"spotify not connected", spotifyOut, {Step::searchSpotifyApp, Step::connectSpotify}},
        {"spotify not connected, Apple Music",
         spotifyOutWithMusic,
         {Step::searchSpotifyApp, Step::connectSpotify, Step::searchAppleMusicInstead}},
        {"spotify connected", spotifyIn, {}},
        {"other", context(SourceKind::other, u"song"_qs), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickSearchNextStepPolicy::steps(c.context), c.steps) << c.name;
}

TEST(QuickSearchNextStepPolicy, titlesCutLongQueriesByCharacterNotCodeUnit)
{
    // Forty characters is the longest query shown whole, counted after trimming. One more keeps
    // the first 39 and adds an ellipsis, so the shortened text is again forty characters long.
    const QString forty(40, u'a');
    EXPECT_EQ(QuickSearchNextStepPolicy::title(Step::searchSpotifyApp, u"  "_qs + forty + u" "_qs),
              u"Search Spotify for “"_qs + forty + u"”"_qs);
    EXPECT_EQ(QuickSearchNextStepPolicy::title(Step::searchSpotifyApp, forty + u"b"_qs),
              u"Search Spotify for “"_qs + QString(39, u'a') + u"…”"_qs);
    // Forty-one family emoji: each is one character of several code points.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // Each family takes eight UTF-16 units, 328 in all. A cut at 39 units would fall inside the
    // fifth family and break it apart, whereas the expected title keeps 39 whole ones.
    const QString emoji = family.repeated(41);
    EXPECT_EQ(QuickSearchNextStepPolicy::title(Step::searchSpotifyApp, emoji),
              u"Search Spotify for “"_qs + family.repeated(39) + u"…”"_qs);
    EXPECT_EQ(QuickSearchNextStepPolicy::title(Step::connectSpotify, u"x"_qs), u"Connect Spotify for results here"_qs);
    EXPECT_EQ(QuickSearchNextStepPolicy::title(Step::signInYouTube, u"x"_qs),
              u"Sign in to YouTube for results here"_qs);
    // Every step must survive the trip to text and back, so a step missing from either direction
    // fails.
    for (Step step : QuickSearchNextStepPolicy::allSteps())
        EXPECT_EQ(QuickSearchNextStepPolicy::stepFromString(QuickSearchNextStepPolicy::toString(step)), step);
}

TEST(QuickSearchNextStepPolicy, onlyThePersonalLimitExplainsItself)
{
    EXPECT_EQ(QuickSearchNextStepPolicy::limitReasonLine(Refusal::personalLimit),
              u"YouTube search uses Google’s YouTube API, so it is limited to 25 catalogue searches per day, to prevent abuse."_qs);
    // The remaining refusals get no explanation, so a text about the daily number cannot appear
    // for a different cause.
    for (Refusal other : {Refusal::sharedLimit, Refusal::busy, Refusal::signIn, Refusal::unreachable,
                          Refusal::unavailable})
        EXPECT_EQ(QuickSearchNextStepPolicy::limitReasonLine(other), std::nullopt);
}

TEST(QuickSearchNextStepPolicy, spotifySearchAddressesEncodeEverythingButUnreservedCharacters)
{
    struct Case {
        QString query;
        std::optional<QString> app;
    };
    // Right-to-left text whose letters each take several bytes in UTF-8, so the encoding has to
    // work on bytes rather than characters.
    const QString rtl = QStringLiteral("שלום");
    // The ends are trimmed before encoding, but white space and control characters inside the
    // query are kept and escaped. A space becomes %20, and a typed + becomes %2B so that it cannot
    // be read as a space.
    const Case cases[] = {
        {u"   "_qs, std::nullopt},
        {u" a b "_qs, u"spotify:search:a%20b"_qs},
        {u"AC/DC & co?#x=1;+"_qs, u"spotify:search:AC%2FDC%20%26%20co%3F%23x%3D1%3B%2B"_qs},
        {u"a-b._~c"_qs, u"spotify:search:a-b._~c"_qs},
        {u"x\u0001\u007f\nz"_qs, u"spotify:search:x%01%7F%0Az"_qs},
        {rtl, u"spotify:search:"_qs + QString::fromLatin1(QUrl::toPercentEncoding(rtl))},
    };
    for (const Case& c : cases) {
        const auto app = QuickSearchNextStepPolicy::spotifyAppSearchURL(c.query);
        const auto web = QuickSearchNextStepPolicy::spotifyWebSearchURL(c.query);
        // Both addresses must be absent for the same queries. Stopping here also keeps the lines
        // below from reading an empty optional.
        ASSERT_EQ(app.has_value(), c.app.has_value()) << c.query.toStdString();
        ASSERT_EQ(web.has_value(), c.app.has_value());
        if (!c.app)
            continue;
        // Asks for the fully encoded form because the default text of a QUrl decodes some escapes
        // and would hide a difference.
        EXPECT_EQ(app->toString(QUrl::FullyEncoded), *c.app);
        // The web address must end in the same encoded query as the app address, so the expected
        // text is that query with its prefix cut off and the web prefix put in front.
        EXPECT_EQ(web->toString(QUrl::FullyEncoded),
                  u"https://open.spotify.com/search/"_qs + c.app->mid(QStringLiteral("spotify:search:").size()));
        // A slash, question mark or hash in the query must stay in the last part of the path and
        // leave the host as it is.
        EXPECT_EQ(web->host(), u"open.spotify.com"_qs);
    }
    // Of 200 characters the first 120 are kept, so all the b's are dropped and the a's remain.
    const QString longQuery = QString(120, u'a') + QString(80, u'b');
    EXPECT_EQ(QuickSearchNextStepPolicy::spotifyAppSearchURL(longQuery)->toString(QUrl::FullyEncoded),
              u"spotify:search:"_qs + QString(120, u'a'));
    // Each z is encoded as itself, so the length of the address shows the limit directly: the
    // prefix plus 120, however long the query is.
    const QString huge(10000, u'z');
    EXPECT_EQ(QuickSearchNextStepPolicy::spotifyWebSearchURL(huge)->toString(QUrl::FullyEncoded).size(),
              QStringLiteral("https://open.spotify.com/search/").size() + 120);
}

TEST(RecognitionPolicy, youtubeComesFirstThenTheAvailableTargetsInOrder)
{
    using RecognitionPolicy::Target;
    // YouTube is offered even when nothing else is available, so the list is not empty.
    EXPECT_EQ(RecognitionPolicy::targets({}), QList<Target>{Target::youtube});
    EXPECT_EQ(RecognitionPolicy::targets({true, true, true, true}),
              (QList<Target>{Target::youtube, Target::appleMusic, Target::spotify, Target::subsonic,
                             Target::localFiles}));
    // The flags are given by position; the last two add Subsonic and local files, which keep their
    // order when the targets before them are missing.
    EXPECT_EQ(RecognitionPolicy::targets({false, false, true, true}),
              (QList<Target>{Target::youtube, Target::subsonic, Target::localFiles}));
    for (Target target : RecognitionPolicy::allTargets())
        EXPECT_EQ(RecognitionPolicy::targetFromString(RecognitionPolicy::toString(target)), target);
    // Apple Music maps to PlaybackSource::music, yet the text "music" does not name a target, so
    // the two sets of names cannot be swapped.
    EXPECT_EQ(RecognitionPolicy::targetFromString(u"music"), std::nullopt);
    EXPECT_EQ(RecognitionPolicy::playbackSource(Target::appleMusic), PlaybackSource::music);
}

TEST(RecognitionPolicy, theSearchTextJoinsTheTrimmedNonEmptyParts)
{
    // Each part is trimmed first and the two are joined by one space. A part with nothing left
    // adds neither text nor the space, so a blank title with "Artist" gives "Artist" without a
    // leading gap.
    EXPECT_EQ(RecognitionPolicy::searchQuery(u" Title \n"_qs, u"\tArtist "_qs), u"Title Artist"_qs);
    EXPECT_EQ(RecognitionPolicy::searchQuery(u"  "_qs, u"Artist"_qs), u"Artist"_qs);
    EXPECT_EQ(RecognitionPolicy::searchQuery(u"Title"_qs, u""_qs), u"Title"_qs);
    EXPECT_EQ(RecognitionPolicy::searchQuery(u" "_qs, u"\n"_qs), u""_qs);
}

} // namespace
} // namespace larkspin
