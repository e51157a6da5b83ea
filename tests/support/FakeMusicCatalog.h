#pragma once

#include "net/HttpTransfer.h"
#include "platform/ApplicationMusicPlayer.h"
#include "platform/MusicCatalog.h"

#include <QCoroSignal>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

namespace larkspin::test {

// Holds the calls that wait on it until the test opens it.
class FakeGate : public QObject {
    Q_OBJECT
public:
    bool closed = false;
    int waiting = 0;

    QCoro::Task<> pass()
    {
        if (closed) {
            ++waiting;
            co_await qCoro(this, &FakeGate::opened);
            --waiting;
        }
    }
    void open()
    {
        closed = false;
        emit opened();
    }

signals:
    void opened();
};

// The music framework as a test scripts it: answers per kind of request
// (a term not scripted finds nothing), every call recorded, any kind held
// behind a gate. The data request is a real GET through the app's HTTP
// layer, so a loopback server stands for the service.
class FakeMusicCatalog final : public MusicCatalog {
public:
    struct Call {
        QString kind; // "subscription", "storefront", "catalogSongs", "catalogAlbums", "librarySongs", "songsByID", "data"
        QString term;
        int limit = 0;
        QStringList ids;
        QUrl url;
        Clock::Duration timeout{0};
    };

    MusicResult<MusicSubscription> subscription = MusicSubscription{true, false};
    MusicResult<QString> countryCode = QStringLiteral("us");
    // By search term; a listed error fails every search of that kind.
    QMap<QString, QList<MusicSong>> catalogSongsByTerm;
    QMap<QString, QList<MusicAlbum>> catalogAlbumsByTerm;
    QMap<QString, QList<MusicSong>> librarySongsByTerm;
    std::optional<MusicCatalogError> catalogSongsError;
    std::optional<MusicCatalogError> catalogAlbumsError;
    std::optional<MusicCatalogError> librarySongsError;
    // The catalogue as looked up by identifier.
    QMap<QString, MusicSong> catalogue;
    std::optional<MusicCatalogError> songsByIDError;
    // Where data requests go; without one they fail as unreachable.
    QNetworkAccessManager* network = nullptr;
    Clock* clock = nullptr;

    FakeGate subscriptionGate;
    FakeGate searchGate;   // catalogue and library searches
    FakeGate songsByIDGate;
    FakeGate dataGate;

    QList<Call> calls;

    int count(const QString& kind) const
    {
        int n = 0;
        for (const Call& c : calls) {
            n += c.kind == kind ? 1 : 0;
        }
        return n;
    }

    QCoro::Task<MusicResult<MusicSubscription>> currentSubscription() override
    {
        calls.append({.kind = QStringLiteral("subscription")});
        co_await subscriptionGate.pass();
        // A copy: QCoro moves from a member that is co_returned.
        MusicResult<MusicSubscription> answer = subscription;
        co_return answer;
    }
    QCoro::Task<MusicResult<QString>> currentCountryCode() override
    {
        calls.append({.kind = QStringLiteral("storefront")});
        MusicResult<QString> answer = countryCode;
        co_return answer;
    }
    QCoro::Task<MusicResult<QList<MusicSong>>> searchCatalogSongs(QString term, int limit) override
    {
        calls.append({.kind = QStringLiteral("catalogSongs"), .term = term, .limit = limit});
        co_await searchGate.pass();
        if (catalogSongsError) {
            co_return tl::unexpected(*catalogSongsError);
        }
        co_return catalogSongsByTerm.value(term);
    }
    QCoro::Task<MusicResult<QList<MusicAlbum>>> searchCatalogAlbums(QString term, int limit) override
    {
        calls.append({.kind = QStringLiteral("catalogAlbums"), .term = term, .limit = limit});
        co_await searchGate.pass();
        if (catalogAlbumsError) {
            co_return tl::unexpected(*catalogAlbumsError);
        }
        co_return catalogAlbumsByTerm.value(term);
    }
    QCoro::Task<MusicResult<QList<MusicSong>>> searchLibrarySongs(QString term, int limit) override
    {
        calls.append({.kind = QStringLiteral("librarySongs"), .term = term, .limit = limit});
        co_await searchGate.pass();
        if (librarySongsError) {
            co_return tl::unexpected(*librarySongsError);
        }
        co_return librarySongsByTerm.value(term);
    }
    QCoro::Task<MusicResult<QList<MusicSong>>> catalogSongs(QStringList ids) override
    {
        calls.append({.kind = QStringLiteral("songsByID"), .ids = ids});
        co_await songsByIDGate.pass();
        if (songsByIDError) {
            co_return tl::unexpected(*songsByIDError);
        }
        QList<MusicSong> found;
        for (const QString& id : ids) {
            if (catalogue.contains(id)) {
                found.append(catalogue.value(id));
            }
        }
        co_return found;
    }
    QCoro::Task<MusicResult<QByteArray>> dataRequest(QUrl url, Clock::Duration timeout) override
    {
        calls.append({.kind = QStringLiteral("data"), .url = url, .timeout = timeout});
        co_await dataGate.pass();
        if (network == nullptr || clock == nullptr) {
            co_return tl::unexpected(MusicCatalogError::loading(QStringLiteral("The service could not be reached.")));
        }
        HttpOptions options;
        options.limits.totalTimeout = timeout;
        options.limits.idleTimeout = timeout;
        // Larger than any answer the app accepts, so its own bound is what a test meets.
        options.limits.maxBytes = 8 * 1024 * 1024;
        HttpResult result = co_await Http::get(*network, Http::makeGetRequest(url), *clock, {}, options);
        if (!result) {
            co_return tl::unexpected(MusicCatalogError::loading(QStringLiteral("The service could not be reached.")));
        }
        if (result->status < 200 || result->status > 299) {
            co_return tl::unexpected(MusicCatalogError::http(
                result->status, QStringLiteral("The service answered with status %1.").arg(result->status)));
        }
        co_return result->body;
    }
};

// The in-app player as a test scripts it: its state is plain fields; the
// transport records what was asked and can be failed.
class FakeApplicationMusicPlayer final : public ApplicationMusicPlayer {
public:
    std::optional<Entry> entry;
    PlaybackStatus status = PlaybackStatus::stopped;
    std::optional<RepeatMode> repeat;
    double time = 0;
    QList<MusicSong> queue;
    int queueStart = -1;
    // Set while a play is asked for; answered by the next play() call.
    std::optional<MusicCatalogError> playError;
    std::optional<MusicCatalogError> skipError;
    FakeGate playGate;
    QStringList commands; // "play", "pause", "next", "previous", "restart", "queue", "repeat", "seek"

    std::optional<Entry> currentEntry() const override { return entry; }
    PlaybackStatus playbackStatus() const override { return status; }
    std::optional<RepeatMode> repeatMode() const override { return repeat; }
    void setRepeatMode(RepeatMode mode) override
    {
        commands.append(QStringLiteral("repeat"));
        repeat = mode;
    }
    double playbackTime() const override { return time; }
    void setPlaybackTime(double seconds) override
    {
        commands.append(QStringLiteral("seek"));
        time = seconds;
    }
    void setQueue(QList<MusicSong> songs, int startIndex) override
    {
        commands.append(QStringLiteral("queue"));
        queue = std::move(songs);
        queueStart = startIndex;
    }
    QCoro::Task<std::optional<MusicCatalogError>> play() override
    {
        commands.append(QStringLiteral("play"));
        co_await playGate.pass();
        if (playError) {
            // A copy: co_return of a member would move it away.
            const std::optional<MusicCatalogError> failed = playError;
            co_return failed;
        }
        status = PlaybackStatus::playing;
        if (queueStart >= 0 && queueStart < queue.size()) {
            const MusicSong& song = queue.at(queueStart);
            entry = Entry{song.title, song.artistName, song.artwork, song};
        }
        co_return std::nullopt;
    }
    void pause() override
    {
        commands.append(QStringLiteral("pause"));
        status = PlaybackStatus::paused;
    }
    QCoro::Task<std::optional<MusicCatalogError>> skipToNextEntry() override
    {
        commands.append(QStringLiteral("next"));
        const std::optional<MusicCatalogError> failed = skipError;
        co_return failed;
    }
    QCoro::Task<std::optional<MusicCatalogError>> skipToPreviousEntry() override
    {
        commands.append(QStringLiteral("previous"));
        const std::optional<MusicCatalogError> failed = skipError;
        co_return failed;
    }
    void restartCurrentEntry() override
    {
        commands.append(QStringLiteral("restart"));
        time = 0;
    }
};

} // namespace larkspin::test
