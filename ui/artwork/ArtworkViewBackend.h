#pragma once

#include "ui/artwork/ArtworkImageLoader.h"

#include <QObject>

#include <memory>

class QQmlEngine;

namespace larkspin {

class ArtworkImageStore;
class Clock;

// What the artwork views of one QML engine share: the loader (the app's
// artwork service), the clock and the store the image provider serves from.
// Installed as a child of the engine by registerArtworkViewTypes().
class ArtworkViewBackend final : public QObject {
    Q_OBJECT

public:
    ArtworkViewBackend(ArtworkImageLoader loader, Clock& clock,
                       std::shared_ptr<ArtworkImageStore> store, QQmlEngine& engine);

    static ArtworkViewBackend* of(const QQmlEngine* engine);

    const ArtworkImageLoader& loader() const { return loader_; }
    Clock& clock() const { return clock_; }
    const std::shared_ptr<ArtworkImageStore>& store() const { return store_; }

private:
    ArtworkImageLoader loader_;
    Clock& clock_;
    std::shared_ptr<ArtworkImageStore> store_;
};

} // namespace larkspin
