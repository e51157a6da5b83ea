#pragma once

#include "core/PlaybackSource.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Which mark each source wears on the quick-search surfaces, and when the line
// that disclaims other companies' brand marks is shown: only when both brand
// marks are on screen together. Pure.
namespace larkspin::QuickSearchSourceMarkPolicy {

enum class Source { youtube, appleMusic, spotify, subsonic, localFiles };
enum class Surface { sourceChip, targetRow, actionTile };

struct Mark {
    enum class Kind { spotifyOfficial, musicAppIcon, symbol };
    Kind kind = Kind::symbol;
    QString symbolName; // only for symbol

    static Mark spotifyOfficial() { return {Kind::spotifyOfficial, {}}; }
    static Mark musicAppIcon() { return {Kind::musicAppIcon, {}}; }
    static Mark symbol(QString name) { return {Kind::symbol, std::move(name)}; }
    bool operator==(const Mark&) const = default;
};

const std::array<Source, 5>& allSources();
// The case name ("appleMusic").
QString toString(Source source);
std::optional<Source> sourceFromString(QStringView text);
// music is appleMusic, localFiles localFiles, the others their namesakes.
Source sourceFor(PlaybackSource source);
Mark mark(Source source);

bool showsDisclaimer(const QList<Mark>& marks);

} // namespace larkspin::QuickSearchSourceMarkPolicy
