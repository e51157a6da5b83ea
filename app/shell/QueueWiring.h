#pragma once

#include "app/shell/SourceModule.h"

#include <QObject>

#include <memory>

namespace larkspin {

class CoordinatorWiring;
class QueueStore;
class SettingsStore;

// Up Next over every source: the queue store over each source's queue seam,
// and each source's playback following it. Main thread.
class QueueWiring : public QObject {
    Q_OBJECT
public:
    // The coordinator exists before Up Next: some sources' queues come with
    // its drivers.
    QueueWiring(SettingsStore& settings, SourceModules& sources, CoordinatorWiring& coordinator);
    ~QueueWiring() override;

    QueueStore& store() const { return *store_; }
    // Each source's playback follows Up Next: the YouTube run is fed every
    // displayed state, and the drivers that step through a list of their own
    // offer previous and next to the queue first.
    void follow();

private:
    SourceModules& sources_;
    CoordinatorWiring& coordinator_;
    std::unique_ptr<QueueStore> store_;
};

} // namespace larkspin
