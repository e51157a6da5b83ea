#pragma once

#include "core/async/Clock.h"
#include "lyrics/LRCLIBMatchPolicy.h"
#include "net/HttpTransfer.h"
#include "lyrics/LyricsProviding.h"

#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace larkspin {

class LRCLIBRequestGate;

// Synchronised lyrics from the LRCLIB API: an exact lookup when title, artist
// and duration are known, then up to four de-duplicated searches. Every
// request passes the shared request gate; replies are capped and decoded
// leniently; only synced lyrics are ever returned.
class LRCLIBProvider final : public LyricsProviding {
public:
    // Performs one request; the default streams it through LyricsHttp.
    using Transport = std::function<QCoro::Task<Result<HttpReply>>(QNetworkRequest, std::stop_token)>;

    struct SearchQuery {
        QString title;
        std::optional<QString> artist;
        friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
    };

    struct Options {
        QUrl baseURL = defaultBaseURL();     // scheme and host of the service
        std::optional<QString> appID;        // none: the build's configured id
        Transport transport;                 // none: HTTP through `network`
    };

    // `network` (the app's manager) and `gate` outlive the provider.
    LRCLIBProvider(QNetworkAccessManager& network, LRCLIBRequestGate& gate, Clock& clock, Options options);
    ~LRCLIBProvider() override;

    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token token) override;

    static QUrl defaultBaseURL();
    // The build setting LARKSPIN_LRCLIB_APP_ID, trimmed; empty when unset.
    static QString configuredAppID();
    static std::optional<LRCLIBMatchPolicy::ExactQuery> exactQuery(const LyricsTrackContext& context);
    static std::optional<QUrl> exactLookupURL(const QUrl& baseURL, const LRCLIBMatchPolicy::ExactQuery& query);
    static QList<SearchQuery> searchQueries(const LyricsTrackContext& context);
    static QNetworkRequest makeRequest(const QUrl& url, const std::optional<QString>& appID);
    static LyricsResult resultFrom(const LRCLIBRecord& record, QList<LyricLine> lines);

    QString appID() const { return appID_; }

private:
    enum class ExactKind { found, instrumental, fallThrough };
    struct ExactOutcome {
        ExactKind kind = ExactKind::fallThrough;
        std::optional<LyricsResult> result;
        bool isLatinScript = false;
    };

    QCoro::Task<Result<ExactOutcome>> exactLookup(LRCLIBMatchPolicy::ExactQuery query, std::stop_token token);
    QCoro::Task<LyricsFetchResult> searchLyrics(LyricsTrackContext context, std::stop_token token);
    QCoro::Task<Result<QList<LRCLIBRecord>>> search(SearchQuery query, std::stop_token token);
    QCoro::Task<Result<HttpReply>> send(QUrl url, std::stop_token token);
    QCoro::Task<Result<HttpReply>> sendHoldingGate(QUrl url, std::stop_token token);
    QCoro::Task<Result<HttpReply>> perform(QNetworkRequest request, std::stop_token token);

    LRCLIBRequestGate& gate_;
    Clock& clock_;
    QUrl baseURL_;
    QString appID_;
    Transport transport_;
};

} // namespace larkspin
