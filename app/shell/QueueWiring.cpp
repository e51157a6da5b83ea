/*
 * Builds one queue store from the queues the source modules offer, then ties each module's
 * playback to it. The constructor gathers the queues; follow() gives every module the same
 * transport handler, which asks the store first.
 */
#include "app/shell/QueueWiring.h"

#include "app/shell/CoordinatorWiring.h"
#include "library/QueueStore.h"
#include "settings/SettingsStore.h"

#include <QPointer>

namespace larkspin {

QueueWiring::QueueWiring(SettingsStore& settings, SourceModules& sources, CoordinatorWiring& coordinator)
    : sources_(sources)
    , coordinator_(coordinator)
{
    QList<SourceQueue*> queues;
    for (const auto& module : sources_) {
        if (SourceQueue* queue = module->queue(coordinator_)) {
            queues.append(queue);
        }
    }
    // The active source is read through the settings on each call, so a switch needs no rewiring,
    // but the settings must outlive the store.
    store_ = std::make_unique<QueueStore>(QueueStore::Sources{
        .playbackSource = [settings = &settings] { return settings->playbackSource(); },
        .queues = queues,
        .log = {},
    });
}

QueueWiring::~QueueWiring() = default;

void QueueWiring::follow()
{
    // A handler kept beyond this object's life answers false instead of reaching for the destroyed
    // store.
    const QPointer<QueueWiring> self(this);
    const auto handleTransport = [self](PlayerAction action) {
        return self && self->store_->handleTransport(action);
    };
    for (const auto& module : sources_) {
        module->followQueue(coordinator_.nowPlaying(), coordinator_, this, handleTransport);
    }
}

} // namespace larkspin
