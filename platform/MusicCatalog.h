#pragma once

#include "core/async/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <tl/expected.hpp>

namespace larkspin {

// A music service's failure, as the system's music framework reports it.
struct MusicCatalogError {
    enum class Kind {
        // The framework could not get one of its tokens; `tokenCase` says which.
        tokenRequest,
        // The service answered with an HTTP status that is not a success.
        httpStatus,
        // The request never got an answer (no network, time-out, refused).
        urlLoading,
        // An answer that is not what it should be (a body that does not decode).
        decoding,
        other,
    };
    enum class TokenCase {
        permissionDenied,
        userTokenRevoked,
        userNotSignedIn,
        privacyAcknowledgementRequired,
        developerTokenRequestFailed,
        userTokenRequestFailed,
        unknown,
    };

    Kind kind = Kind::other;
    TokenCase tokenCase = TokenCase::unknown; // tokenRequest only
    int httpStatus = 0;                       // httpStatus only
    QString domain;                           // other only: the error's domain
    int code = 0;                             // other only: its code in that domain
    // The sentence the framework gives for it.
    QString description;

    static MusicCatalogError token(TokenCase c, QString description = {})
    {
        return {Kind::tokenRequest, c, 0, {}, 0, std::move(description)};
    }
    static MusicCatalogError http(int status, QString description = {})
    {
        return {Kind::httpStatus, TokenCase::unknown, status, {}, 0, std::move(description)};
    }
    static MusicCatalogError loading(QString description = {})
    {
        return {Kind::urlLoading, TokenCase::unknown, 0, {}, 0, std::move(description)};
    }
    static MusicCatalogError decode(QString description = {})
    {
        return {Kind::decoding, TokenCase::unknown, 0, {}, 0, std::move(description)};
    }
    static MusicCatalogError otherError(QString domain, int code, QString description = {})
    {
        return {Kind::other, TokenCase::unknown, 0, std::move(domain), code, std::move(description)};
    }

    bool operator==(const MusicCatalogError&) const = default;
};

// The framework's name of a token case ("userNotSignedIn").
QString rawValue(MusicCatalogError::TokenCase tokenCase);

template <typename T>
using MusicResult = tl::expected<T, MusicCatalogError>;

// An item's artwork: an address that the service fills in for a size.
struct MusicArtwork {
    // "{w}" and "{h}" stand for the width and height in pixels.
    QString urlTemplate;

    // None when the template is empty or does not make an address.
    std::optional<QUrl> url(int width, int height) const;

    bool operator==(const MusicArtwork&) const = default;
};

// A song of the catalogue or of the user's library (library identifiers
// begin "i.").
struct MusicSong {
    QString id;
    QString title;
    QString artistName;
    std::optional<QString> albumTitle;
    std::optional<double> duration; // seconds
    std::optional<QUrl> url;        // its page on the web
    std::optional<QString> isrc;
    std::optional<MusicArtwork> artwork;

    bool operator==(const MusicSong&) const = default;
};

struct MusicAlbum {
    QString id;
    QString title;
    QString artistName;
    std::optional<QUrl> url;
    std::optional<MusicArtwork> artwork;

    bool operator==(const MusicAlbum&) const = default;
};

struct MusicSubscription {
    bool canPlayCatalogContent = false;
    bool canBecomeSubscriber = false;
};

// The system's music framework: the account's subscription and storefront,
// catalogue and library search, songs by identifier, and requests to the
// service's web interface signed with the app's and the user's tokens.
// Authorisation is MusicPermissions'. Every call is made and answered on the
// main thread; none blocks it.
class MusicCatalog {
public:
    virtual ~MusicCatalog() = default;

    virtual QCoro::Task<MusicResult<MusicSubscription>> currentSubscription() = 0;
    // The account's storefront, a country code as the service writes it.
    virtual QCoro::Task<MusicResult<QString>> currentCountryCode() = 0;
    virtual QCoro::Task<MusicResult<QList<MusicSong>>> searchCatalogSongs(QString term, int limit) = 0;
    virtual QCoro::Task<MusicResult<QList<MusicAlbum>>> searchCatalogAlbums(QString term, int limit) = 0;
    virtual QCoro::Task<MusicResult<QList<MusicSong>>> searchLibrarySongs(QString term, int limit) = 0;
    // The catalogue songs with these identifiers, in no particular order;
    // unknown identifiers are left out.
    virtual QCoro::Task<MusicResult<QList<MusicSong>>> catalogSongs(QStringList ids) = 0;
    // A GET of `url`, signed by the framework; the body of a successful
    // answer. A status that is not a success is an httpStatus error.
    virtual QCoro::Task<MusicResult<QByteArray>> dataRequest(QUrl url, Clock::Duration timeout) = 0;
};

} // namespace larkspin
