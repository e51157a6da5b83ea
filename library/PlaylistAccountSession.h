#pragma once

#include <QObject>

#include "core/Playlist.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class LibraryStore;
class PlaylistLists;
class YouTubeAccount;

// The YouTube account behind the playlist page: sign-in and sign-out, the
// refresh of the lists under their time limits, and a list's items on
// demand. What it fetches lands in the lists and the cache. Main thread.
class PlaylistAccountSession : public QObject {
    Q_OBJECT
public:
    // The time limits of the account's calls.
    static constexpr Clock::Duration signInLimit{330'000};
    static constexpr Clock::Duration playlistsLimit{35'000};
    static constexpr Clock::Duration likedLimit{20'000};
    static constexpr Clock::Duration chartLimit{20'000};
    static constexpr Clock::Duration resolveLimit{30'000};

    // Asks the user (message, detail, the button that goes ahead); answer
    // runs once, true only for that button.
    using Confirm = std::function<void(const QString& message, const QString& detail, const QString& action,
                                       std::function<void(bool)> answer)>;

    struct Dependencies {
        Clock& clock;
        PlaylistLists& lists;
        LibraryStore* library = nullptr;          // the cached lists; none kept when absent
        YouTubeAccount* account = nullptr;        // signed out, nothing to fetch, when absent
        std::function<void()> clearArtworkMemory; // the artwork service's lookups, at sign-out
        std::function<QString()> localeRegion;    // the chart's region; none when empty
        Confirm confirm;                          // the disconnect question; declined when empty
        std::function<void(const QString& message, const QString& category)> log;
        // Ends the playlist run at sign-out, with the reason.
        std::function<void(const QString& reason)> stopRun;
    };

    explicit PlaylistAccountSession(Dependencies deps, QObject* parent = nullptr);
    ~PlaylistAccountSession() override;

    bool isLoading() const { return isLoading_; }
    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<QString>& signedInEmail() const { return signedInEmail_; }
    const std::optional<QString>& authError() const { return authError_; }

    // Starts the browser sign-in (a running one is abandoned); a success
    // refreshes the lists.
    void signIn();
    void cancelSignIn();
    // The account's playlists, the liked videos and the chart at once; the
    // lists and the cache stay as they were when the playlists fail.
    QCoro::Task<> refreshFromYouTube();
    // Forgets the tokens, the cached lists and the run at once. A refresh or
    // resolve already under way publishes and caches nothing afterwards.
    void signOut();
    void confirmSignOut(std::function<void(bool)> answer);
    // The list to play, its items loaded when it has none; none when nothing can play.
    QCoro::Task<std::optional<Playlist>> resolvePlayablePlaylist(Playlist playlist);

signals:
    void loadingChanged();
    void accountChanged();
    void authErrorChanged();

private:
    double nowSeconds() const { return double(deps_.clock.nowMs()) / 1000.0; }
    void setLoading(bool on);
    void setAccount(bool signedIn, std::optional<QString> email);
    void setAuthError(std::optional<QString> text);
    void log(const QString& message) const { deps_.log(message, QStringLiteral("queue")); }
    void logPlaylists(const QString& message) const { deps_.log(message, QStringLiteral("playlists")); }
    QCoro::Task<> startUp(std::stop_token alive);
    QCoro::Task<> runSignIn(std::stop_token token);
    QCoro::Task<> refresh(std::stop_token token);
    QCoro::Task<QList<Playlist>> fetchLibraryLists(QList<Playlist> previous, std::stop_token token);

    Dependencies deps_;
    bool isLoading_ = false;
    bool isSignedIn_ = false;
    std::optional<QString> signedInEmail_;
    std::optional<QString> authError_;
    // Moved by every sign-out: work begun under an older epoch keeps its
    // results to itself.
    quint64 accountEpoch_ = 0;
    TaskSlot signInTask_;
    std::stop_source lifetime_;
};

} // namespace larkspin
