/*
 * Gathers a pointer to each source module's extras backend for one controller, then lets the
 * backends follow that controller once asked. The modules keep ownership, and followSources walks
 * the same list again by reference.
 */
#include "app/shell/PlaybackExtrasWiring.h"

#include "nowplaying/extras/PlaybackExtrasController.h"

namespace larkspin {

PlaybackExtrasWiring::PlaybackExtrasWiring(Services services)
    : sources_(services.sources)
{
    PlaybackExtrasController::Backends backends;
    for (const std::unique_ptr<SourceModule>& module : sources_) {
        backends.emplace(module->source(), &module->extrasBackend());
    }
    controller_ = std::make_unique<PlaybackExtrasController>(services.defaults, std::move(backends));
}

PlaybackExtrasWiring::~PlaybackExtrasWiring() = default;

void PlaybackExtrasWiring::followSources()
{
    for (const std::unique_ptr<SourceModule>& module : sources_) {
        module->extrasBackend().follow(*controller_);
    }
}

} // namespace larkspin
