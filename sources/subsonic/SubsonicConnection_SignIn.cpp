/*
 * Tests the typed server address and sign-in by pinging candidate addresses one after another
 * until one answers. Credentials are formed afresh for each candidate, so one that cannot be used
 * is skipped without ending the test. The first answer saves the credentials, replaces the typed
 * address with the one that worked and loads the library. If none answers, the error of the last
 * candidate becomes the connection state. After each wait the coroutine checks that its owner is
 * still alive before it touches a member.
 */
#include "sources/subsonic/SubsonicConnection.h"

#include "sources/subsonic/SubsonicAuth.h"
#include "sources/subsonic/SubsonicConnectionPolicy.h"
#include "sources/subsonic/SubsonicCredentialsStore.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicSession.h"

namespace larkspin {

namespace {

using Kind = SubsonicClientError::Kind;

QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// Sources are tried in a fixed order: in API-key mode the key alone; otherwise a given token with
// its salt, then a typed password, then the stored token. All but the key need a user name.
SubsonicResult<SubsonicCredentials> SubsonicConnection::credentialsForCandidate(
    const QUrl& candidate, SignInMode mode, const std::optional<QString>& password,
    const std::optional<QString>& token, const std::optional<QString>& salt, const std::optional<QString>& apiKey,
    const std::optional<SubsonicCredentials>& stored) const
{
    if (candidate.toString(QUrl::FullyEncoded).trimmed().isEmpty()) {
        return subsonicFail(Kind::invalidServerURL);
    }
    if (candidate.scheme().toLower() == u"http" && !allowsInsecureHTTP(candidate)) {
        return subsonicFail(Kind::insecureServerURL);
    }
    // Captures by reference, which holds because it is called only before this function returns.
    auto formed = [&](const QString& user, const QString& tokenText, const QString& saltText,
                      const std::optional<QString>& key) -> SubsonicResult<SubsonicCredentials> {
        std::optional<SubsonicCredentials> credentials =
            SubsonicCredentials::make(candidate, user, tokenText, saltText, key);
        if (!credentials) {
            return subsonicFail(Kind::notConfigured);
        }
        return *credentials;
    };
    if (mode == SignInMode::apiKey) {
        const QString key = trimmedOrEmpty(apiKey);
        if (key.isEmpty()) {
            return subsonicFail(Kind::notConfigured);
        }
        return formed(QString(), QString(), QString(), key);
    }
    const QString user = username_.trimmed();
    if (user.isEmpty()) {
        return subsonicFail(Kind::notConfigured);
    }
    const QString tokenText = trimmedOrEmpty(token);
    const QString saltText = trimmedOrEmpty(salt);
    // A token is useless without the salt it was made with, so one given without the other is
    // ignored and the next source is tried.
    if (!tokenText.isEmpty() && !saltText.isEmpty()) {
        return formed(user, tokenText, saltText, std::nullopt);
    }
    // The password is used exactly as typed: blanks can be part of it.
    if (password && !password->isEmpty()) {
        // Each call makes a new salt, so two candidates tried with the same password get different
        // tokens.
        const std::optional<QString> newSalt = SubsonicAuth::makeSalt(16);
        if (!newSalt) {
            return subsonicFail(Kind::notConfigured);
        }
        return formed(user, SubsonicAuth::token(*password, *newSalt), *newSalt, std::nullopt);
    }
    // A stored token only goes back to the server it was made for.
    if (stored && !stored->apiKey &&
        SubsonicHostPolicy::hostKey(stored->serverURL.host()) == SubsonicHostPolicy::hostKey(candidate.host())) {
        return formed(user, stored->token, stored->salt, std::nullopt);
    }
    return subsonicFail(Kind::notConfigured);
}

// The arguments are taken by value because the coroutine goes on after its caller's variables may
// be gone.
QCoro::Task<> SubsonicConnection::testConnection(SignInMode mode, std::optional<QString> password,
                                            std::optional<QString> token, std::optional<QString> salt,
                                            std::optional<QString> apiKey)
{
    // This local copy lives in the coroutine frame, so it can still be asked after a wait during
    // which the connection was destroyed.
    const std::stop_token lifetime = lifetime_.get_token();
    ++connectionTests_;
    setConnectionState(ConnectionState::disconnected());
    setLoading(true);
    if (!serverURL_.trimmed().isEmpty() || !username_.trimmed().isEmpty()) {
        log(QStringLiteral("subsonic: testing configured connection"));
    }
    // Read once, before any save below, so all candidates are compared with the same earlier
    // sign-in.
    const std::optional<SubsonicCredentials> stored = session_.credentials().load();

    // A single-label name gets plain HTTP only when it resolves to local
    // addresses; look it up before the candidates are chosen.
    const QString typedHost = SubsonicConnectionPolicy::typedHost(serverURL_);
    co_await resolveForHTTP(typedHost);
    if (lifetime.stop_requested()) {
        co_return;
    }
    const QList<QUrl> candidates = SubsonicConnectionPolicy::candidates(
        serverURL_, stored ? std::optional<QUrl>(stored->serverURL) : std::nullopt,
        [this](const QUrl& url) { return allowsInsecureHTTP(url); });
    log(QStringLiteral("subsonic: candidate host count=%1").arg(candidates.size()));

    std::optional<SubsonicClientError> lastError;
    for (const QUrl& candidate : candidates) {
        const SubsonicResult<SubsonicCredentials> credentials =
            credentialsForCandidate(candidate, mode, password, token, salt, apiKey, stored);
        if (!credentials) {
            log(QStringLiteral("subsonic: ping candidate failed ") + credentials.error().logSuffix());
            // A later failure replaces an earlier one: if the first candidate is refused and the
            // second cannot be reached, the second error is shown.
            lastError = credentials.error();
            continue;
        }
        // The candidate's credentials sign only this ping; the shared store
        // (and so every other request) keeps the previous ones until it answers.
        const SubsonicResult<SubsonicResponseBody> ping =
            co_await client_->requestJSON(QStringLiteral("ping"), {}, {}, *credentials);
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (!ping) {
            log(QStringLiteral("subsonic: ping candidate failed ") + ping.error().logSuffix());
            lastError = ping.error();
            continue;
        }
        // Cached at once; the Keychain write ends on its own.
        setStorageWarning(QString());
        // A QCoro task starts running when called, so save() has filled the cache before
        // loadLibrary_ runs below. The old warning is cleared first, or it would outlast a write
        // that succeeds.
        warnIfWriteFails(session_.credentials().save(credentials->serverURL, credentials->username,
                                                        credentials->token, credentials->salt, credentials->apiKey),
                         QStringLiteral("Connected, but the keyring could not save the sign-in: it is kept for "
                                        "this session only."));
        setServerURL(candidate.toString(QUrl::FullyEncoded));
        setUsername(username_.trimmed());
        setConnectionState(ConnectionState::connected());
        co_await loadLibrary_(false);
        if (lifetime.stop_requested()) {
            co_return;
        }
        setLoading(false);
        co_return;
    }

    // With no candidates the loop never ran and there is no last error, as when the address
    // carries a user name, or nothing is typed and nothing stored.
    const SubsonicClientError error = lastError.value_or(SubsonicClientError::make(Kind::invalidServerURL));
    setConnectionState(ConnectionState::error(error.description()));
    log(QStringLiteral("subsonic: ping failed ") + error.logSuffix());
    setLoading(false);
}

} // namespace larkspin
