/*
 * Answers QML image requests by looking the id up in the shared store and scaling the result on
 * demand; an unknown id gives a null image.
 */
#include "ui/artwork/ArtworkImageProvider.h"

#include "ui/artwork/ArtworkImageStore.h"

namespace larkspin {

ArtworkImageProvider::ArtworkImageProvider(std::shared_ptr<const ArtworkImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store))
{
}

QImage ArtworkImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage image = store_->image(id).value_or(QImage());
    // Scaling needs both dimensions above zero. The aspect ratio is kept, so a 600 by 600 cover
    // requested at 200 by 100 becomes 100 by 100.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

} // namespace larkspin
