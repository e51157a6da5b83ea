/*
 * Translates sources to names and back, picks the mark each one wears and decides when marks call
 * for the disclaimer. Names are the bridge between the enums: sourceFor parses a profile's key
 * with sourceFromString, which compares against toString, so each spelling stands in one switch.
 */
#include "search/QuickSearchSourceMarkPolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::QuickSearchSourceMarkPolicy {

const std::array<Source, 5>& allSources()
{
    // sourceFromString finds only what is listed here, so a new source needs an entry and a larger
    // array size.
    static const std::array<Source, 5> sources{Source::youtube, Source::appleMusic, Source::spotify, Source::subsonic,
                                               Source::localFiles};
    return sources;
}

QString toString(Source source)
{
    switch (source) {
    case Source::youtube:
        return QStringLiteral("youtube");
    case Source::appleMusic:
        return QStringLiteral("appleMusic");
    case Source::spotify:
        return QStringLiteral("spotify");
    case Source::subsonic:
        return QStringLiteral("subsonic");
    case Source::localFiles:
        return QStringLiteral("localFiles");
    }
    return {};
}

std::optional<Source> sourceFromString(QStringView text)
{
    for (Source source : allSources()) {
        if (text == toString(source))
            return source;
    }
    return std::nullopt;
}

Source sourceFor(PlaybackSource source)
{
    // A key that names no source falls back to YouTube.
    return sourceFromString(QString(profileOf(source).quickSearchKey)).value_or(Source::youtube);
}

Mark mark(Source source)
{
    switch (source) {
    case Source::youtube:
        return Mark::symbol(QStringLiteral("play.rectangle"));
    case Source::appleMusic:
        return Mark::musicAppIcon();
    case Source::spotify:
        return Mark::spotifyOfficial();
    case Source::subsonic:
        return Mark::symbol(QStringLiteral("music.note.house"));
    case Source::localFiles:
        return Mark::symbol(QStringLiteral("folder"));
    }
    return Mark::symbol(QStringLiteral("play.rectangle"));
}

bool showsDisclaimer(const QList<Mark>& marks)
{
    // Two flags rather than a count: two Spotify marks give false, one Spotify mark and one Music
    // icon give true, and an empty list gives false.
    bool spotify = false;
    bool music = false;
    for (const Mark& m : marks) {
        spotify = spotify || m.kind == Mark::Kind::spotifyOfficial;
        music = music || m.kind == Mark::Kind::musicAppIcon;
    }
    return spotify && music;
}

} // namespace larkspin::QuickSearchSourceMarkPolicy
