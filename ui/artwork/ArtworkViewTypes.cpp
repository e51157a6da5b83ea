/*
 * Gives a QML engine what its cover items need: the loader and clock held by a backend object, and
 * an image provider that shares one image store with that backend. The backend hangs directly
 * under the engine, so an item can reach the store from its engine alone. Type registration
 * happens once per process, while the rest is set up per engine and replaces what an earlier call
 * left there.
 */
#include "ui/artwork/ArtworkViewTypes.h"

#include "artwork/ArtworkService.h"
#include "ui/artwork/ArtworkImageProvider.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewBackend.h"
#include "ui/artwork/ArtworkViewModel.h"
#include "ui/artwork/RoundedArtworkImage.h"

#include <QPointer>
#include <QQmlEngine>

namespace larkspin {

namespace {

// A coroutine of its own, so the loader below stays a plain function: a lambda that was itself a
// coroutine would reach its captures through the closure, which may be gone when it resumes.
QCoro::Task<std::optional<QImage>> noImage()
{
    co_return std::nullopt;
}

} // namespace

ArtworkViewBackend::ArtworkViewBackend(ArtworkImageLoader loader, Clock& clock,
                                       std::shared_ptr<ArtworkImageStore> store, QQmlEngine& engine)
    : QObject(&engine), loader_(std::move(loader)), clock_(clock), store_(std::move(store))
{
}

ArtworkViewBackend* ArtworkViewBackend::of(const QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    return engine->findChild<ArtworkViewBackend*>(QString(), Qt::FindDirectChildrenOnly);
}

void registerArtworkViewModelType()
{
    // The module takes no registrations once an engine has imported it.
    static bool typeRegistered = false;
    if (!typeRegistered) {
        typeRegistered = true;
        qmlRegisterType<ArtworkViewModel>("Larkspin", 1, 0, "ArtworkViewModel");
        qmlRegisterType<RoundedArtworkImage>("Larkspin", 1, 0, "RoundedArtworkImage");
    }
}

void registerArtworkViewTypes(ArtworkService& service, Clock& clock, QQmlEngine& engine)
{
    // The loader and images once per engine.
    registerArtworkViewModelType();

    // The old backend goes first, or the lookup among the engine's children could still find it
    // beside the new one.
    delete ArtworkViewBackend::of(&engine);
    auto store = std::make_shared<ArtworkImageStore>();
    // The loader can be called after the service is destroyed; it then answers with no image.
    QPointer<ArtworkService> guarded(&service);
    auto loader = [guarded](QString artPath, QString artURL) -> QCoro::Task<std::optional<QImage>> {
        if (!guarded) {
            return noImage();
        }
        return guarded->loadImage(std::move(artPath), std::move(artURL));
    };
    new ArtworkViewBackend(std::move(loader), clock, store, engine);
    engine.removeImageProvider(QString::fromLatin1(ArtworkImageProvider::providerName));
    // The engine takes ownership of the provider.
    engine.addImageProvider(QString::fromLatin1(ArtworkImageProvider::providerName),
                            new ArtworkImageProvider(store));
}

} // namespace larkspin
