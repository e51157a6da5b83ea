#pragma once

#include "core/Track.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The outcomes of Apple Music search and play and the lines shown for them,
// shared by the library page, quick search and recognition playback. Pure.
namespace larkspin::AppleMusicSearchPolicy {

// The app's own access state, mapped from the framework's authorisation.
enum class Access { ready, needsPermission, denied, restricted };

// The case name, as log lines write it ("needsPermission").
QString caseName(Access access);

// What stands in the way while access is not ready; every surface that
// names it (catalogue failures, row play, the search hints) says the same.
QString accessLine(Access access);

// Access is ready but the account cannot play the catalogue: the library
// page's search and quick search say the same.
QString noSubscriptionLine();

// Why a catalogue request failed.
struct CatalogueSearchFailure {
    enum class Kind { notAuthorised, developerToken, notSignedIn, privacyAcknowledgement, network, other };
    Kind kind = Kind::other;
    Access access = Access::needsPermission; // notAuthorised only
    QString detail;                          // other only

    static CatalogueSearchFailure notAuthorised(Access a) { return {Kind::notAuthorised, a, {}}; }
    static CatalogueSearchFailure of(Kind k) { return {k, Access::needsPermission, {}}; }
    static CatalogueSearchFailure other(QString detail) { return {Kind::other, Access::needsPermission, std::move(detail)}; }

    bool operator==(const CatalogueSearchFailure&) const = default;
};

// "not-authorised-denied", "developer-token", "other(http-500)" ...
QString logKind(const CatalogueSearchFailure& failure);
QString line(const CatalogueSearchFailure& failure);

struct CatalogueSearchOutcome {
    std::variant<QList<Track>, CatalogueSearchFailure> value;

    bool isRows() const { return std::holds_alternative<QList<Track>>(value); }
    const QList<Track>& rows() const { return std::get<QList<Track>>(value); }
    const CatalogueSearchFailure& failure() const { return std::get<CatalogueSearchFailure>(value); }
};

struct LibrarySearchOutcome {
    std::variant<QList<Track>, QString> value; // rows, or a short reason

    bool isRows() const { return std::holds_alternative<QList<Track>>(value); }
    const QList<Track>& rows() const { return std::get<QList<Track>>(value); }
    const QString& reason() const { return std::get<QString>(value); }
};

// How the user's library was searched.
enum class LibraryRoute { musicKit, appleScript };

struct LibrarySearch {
    QList<Track> rows;
    LibraryRoute route = LibraryRoute::musicKit;
    // The Music app ran when the script route was taken; true on the
    // framework's route.
    bool musicRunning = true;
};

// The line under library results that explains a limited script search.
std::optional<QString> fallbackLine(LibraryRoute route, bool musicRunning, bool automationDenied);

// What became of playing an Apple Music row in the app.
enum class PlayOutcome {
    played,
    subscriptionNeeded,
    // The Apple Music access has not been answered yet (or is being asked).
    accessNeedsPermission,
    accessDenied,
    accessRestricted,
    songUnavailable,
    failed,
    // A later play overtook this one before it set the queue: nothing
    // changed and nothing is to be shown.
    superseded,
};

PlayOutcome notAuthorisedOutcome(Access access);

// None when the song played or the play was overtaken.
std::optional<QString> line(PlayOutcome outcome);

} // namespace larkspin::AppleMusicSearchPolicy
