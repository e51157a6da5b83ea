#pragma once

#include "artwork/ArtworkEndpoints.h"
#include "artwork/ItunesSearchPolicy.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

class Clock;

// Finds the iTunes Search API song that best agrees with a title and an
// optional artist: up to five queries in two countries, one after another,
// stopping early once a hit is good enough. Keeps no state; never fails.
class ItunesSearchService {
public:
    ItunesSearchService(QNetworkAccessManager& network, Clock& clock, ArtworkEndpoints endpoints);

    // The same, telling also whether every request got a readable answer, so
    // that a failure of the network is not taken for "no such song".
    struct Outcome {
        std::optional<ScoredItunesMatch> best;
        bool complete = true;
    };
    QCoro::Task<Outcome> search(QString title, std::optional<QString> artist,
                                std::stop_token stop = {});

private:
    // bool: the request got a readable reply.
    QCoro::Task<std::pair<std::optional<ScoredItunesMatch>, bool>> fetch(
        QString query, QString country, QString expectedTitle,
        std::optional<QString> expectedArtist, std::stop_token stop);

    QNetworkAccessManager& network_;
    Clock& clock_;
    ArtworkEndpoints endpoints_;
};

} // namespace larkspin
