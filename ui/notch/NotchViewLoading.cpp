/*
 * Loads a QML view for the notch and returns its root item, or logs one line and returns null at
 * whichever step fails: loading, creation or the root's type.
 */
#include "ui/notch/NotchViewLoading.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace larkspin {

QUrl defaultNotchView()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchPlayerView.qml"));
}

QQuickItem* loadNotchView(QQmlEngine& engine, const QUrl& view, QObject* model,
                          const std::function<void(const QString& line)>& log)
{
    QQmlComponent component(&engine, view, QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        log(QStringLiteral("notch: view not loaded: ")
            + (component.isError() ? component.errorString().trimmed() : QStringLiteral("still loading")));
        return nullptr;
    }
    // The unique_ptr deletes the root on each early return below; release() hands it to the caller
    // only once it is known to be an item.
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    // A model the root does not take leaves the component in error.
    if (!root || component.isError()) {
        log(QStringLiteral("notch: view not made: ") + component.errorString().trimmed());
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
        log(QStringLiteral("notch: view not made: its root is no item"));
        return nullptr;
    }
    root.release();
    return item;
}

} // namespace larkspin
