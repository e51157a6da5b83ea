/*
 * Asks the Music app about the loved flag and persistent IDs, and asks the catalogue search for a
 * song matching a title. The app lookups share one shape: trim or test the input, run a script
 * under the two-second limit, then read the trimmed reply strictly, so that a timeout and an
 * unknown reply both count as no answer. The catalogue match instead builds a search URL, fetches
 * it and accepts the song only when it passes the same-song test. The default log sinks and the
 * constructor of the shared state are here too.
 */
#include "sources/music/MusicLibraryService.h"
#include "sources/music/MusicLibraryService_Shared.h"

#include "core/AppConfig.h"
#include "titles/TitleCleaner.h"
#include "logging/LogService.h"
#include "logging/Logger.h"
#include "net/HttpTransfer.h"
#include "sources/music/MusicKitMatchPolicy.h"
#include "sources/music/MusicLibraryReplies.h"
#include "sources/music/MusicLibraryScripts.h"

#include <QDir>
#include <QUrlQuery>

#include <chrono>

namespace larkspin {

namespace {

// How long the player panel's heart and a play path wait for the app.
constexpr Clock::Duration kLookupLimit = std::chrono::seconds(2);
// A one-song search answer is a few kilobytes.
constexpr qint64 kCatalogueBodyCap = 512 * 1024;

// The default sink builds its Logger for each line, so the logs folder is looked up at the time of
// writing, not when the service is made.
MusicLibraryService::Log orMusicFile(MusicLibraryService::Log log)
{
    if (log) {
        return log;
    }
    return [](const QString& line) {
        Logger(QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log"))).log(line);
    };
}

MusicLibraryService::Log orAppLog(MusicLibraryService::Log log)
{
    if (log) {
        return log;
    }
    return [](const QString& line) { LogService::shared().log(line, QStringLiteral("music")); };
}

// Every character but the unreserved ones percent-encoded, so "&", "=" and
// "+" in a name stay inside the term.
QString encodedTerm(const QString& term)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(term));
}

} // namespace

// Each initialiser moves a different member out of logs, so the second still finds its own log
// intact.
MusicLibraryService::Shared::Shared(AppleScriptRunner& runner, Logs logs)
    : runner(runner), musicFile(orMusicFile(std::move(logs.musicFile))), app(orAppLog(std::move(logs.app)))
{
}

QCoro::Task<bool> MusicLibraryService::setLoved(QString persistentID, bool loved)
{
    const QString id = persistentID.trimmed();
    if (id.isEmpty()) {
        co_return false;
    }
    const std::optional<QString> reply = co_await runAppleScriptAsync(MusicLibraryScripts::setLoved(id, loved), kLookupLimit);
    // False means "not confirmed", not "unchanged": after a timeout the script still finishes and
    // may set the flag.
    co_return reply && reply->trimmed() == u"1";
}

QCoro::Task<std::optional<bool>> MusicLibraryService::fetchLoved(QString persistentID)
{
    const QString id = persistentID.trimmed();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<QString> reply = co_await runAppleScriptAsync(MusicLibraryScripts::fetchLoved(id), kLookupLimit);
    // A missing reply becomes an empty string, which matches neither "1" nor "0" and so ends as
    // none instead of false.
    const QString answer = reply ? reply->trimmed() : QString();
    if (answer == u"1") {
        co_return true;
    }
    if (answer == u"0") {
        co_return false;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MusicLibraryService::resolvePersistentID(QString title, std::optional<QString> artist)
{
    if (title.isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<QString> reply =
        co_await runAppleScriptAsync(MusicLibraryScripts::resolvePersistentID(title, artist), kLookupLimit);
    // An empty reply counts as no match, so a caller never receives an empty ID.
    const QString id = reply ? reply->trimmed() : QString();
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<std::optional<MusicLibraryService::AppleMusicMatch>>
MusicLibraryService::resolveAppleMusicMatch(QString title, std::optional<QString> artist)
{
    const QString cleaned = TitleCleaner::clean(title);
    // The storefront function is tested before use because calling an empty std::function throws.
    if (cleaned.isEmpty() || !catalogue_.network || !catalogue_.storefront || !catalogue_.itunesSearch.isValid()) {
        co_return std::nullopt;
    }
    // The artist goes first when there is one. With artist "A & B" and cleaned title "Song" the
    // term is "A & B Song", sent as "A%20%26%20B%20Song".
    const QString term = artist && !artist->isEmpty() ? *artist + u' ' + cleaned : cleaned;
    const QString country = co_await catalogue_.storefront();
    // A copy, so the configured address stays as it was; setQuery replaces any query it carried.
    QUrl url = catalogue_.itunesSearch;
    // Written whole, in this order: QUrlQuery would decode the term's "&".
    url.setQuery(QStringLiteral("term=") + encodedTerm(term) + QStringLiteral("&media=music&entity=song&limit=1&country=")
                     + encodedTerm(country),
                 QUrl::StrictMode);
    if (!url.isValid()) {
        co_return std::nullopt;
    }
    HttpOptions options;
    options.limits.maxBytes = kCatalogueBodyCap;
    const HttpResult result = co_await Http::get(*catalogue_.network, Http::makeGetRequest(url), clock_, {}, options);
    if (!result) {
        co_return std::nullopt;
    }
    const std::optional<MusicLibraryReplies::CatalogueSong> song = MusicLibraryReplies::readCatalogueSearch(result->body);
    if (!song) {
        co_return std::nullopt;
    }
    if (!song->trackViewURL) {
        shared_->app(QStringLiteral("apple music match had no track url (album-only result) country=") + country);
        co_return std::nullopt;
    }
    // The search answers its best guess even for a title of one letter: it
    // is played only when it is the song asked for.
    if (!MusicKitMatchPolicy::sameSong(cleaned, artist, song->trackName.value_or(QString()),
                                       song->artistName.value_or(QString()))) {
        shared_->app(QStringLiteral("apple music match was another song country=") + country);
        co_return std::nullopt;
    }
    shared_->app(QStringLiteral("apple music match resolved country=") + country);
    // The URL is certain here, but the track ID may still be none.
    co_return AppleMusicMatch{.trackViewURL = *song->trackViewURL, .trackID = song->trackID};
}

} // namespace larkspin
