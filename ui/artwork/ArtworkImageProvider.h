#pragma once

#include <QQuickImageProvider>

#include <memory>

namespace larkspin {

class ArtworkImageStore;

// Serves "image://larkspinartwork/<id>" from the store of shown covers. Ids
// are numbers handed out by the store, never paths or links.
class ArtworkImageProvider final : public QQuickImageProvider {
public:
    static constexpr char providerName[] = "larkspinartwork";

    explicit ArtworkImageProvider(std::shared_ptr<const ArtworkImageStore> store);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    std::shared_ptr<const ArtworkImageStore> store_;
};

} // namespace larkspin
