/*
 * Builds an iTunes matcher and lends it to the artwork controller as one of its services, passing
 * on just the best result of a search.
 */
#include "app/shell/MotionArtworkWiring.h"

#include "artwork/ItunesSearchService.h"

namespace larkspin {

MotionArtworkWiring::MotionArtworkWiring(QNetworkAccessManager& network, Clock& clock,
                                         MotionArtworkController::Services services)
    : itunes_(std::make_unique<ItunesSearchService>(network, clock, ArtworkEndpoints{}))
{
    // The lambda holds a raw pointer, so the matcher must outlive the controller; members are
    // destroyed in reverse order of declaration, controller_ first.
    services.itunes = [itunes = itunes_.get()](QString title, std::optional<QString> artist,
                                               std::stop_token stop) -> QCoro::Task<std::optional<ScoredItunesMatch>> {
        const ItunesSearchService::Outcome outcome = co_await itunes->search(std::move(title), std::move(artist), stop);
        co_return outcome.best;
    };
    controller_ = std::make_unique<MotionArtworkController>(std::move(services));
}

MotionArtworkWiring::~MotionArtworkWiring() = default;

} // namespace larkspin
