#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QQmlEngine;
class QQuickItem;

namespace larkspin {

// The root item of the notch's `view` with `model` set as it is made, or
// none when the view cannot be loaded or its root is not an item (`log`
// takes why). The caller owns the item.
QQuickItem* loadNotchView(QQmlEngine& engine, const QUrl& view, QObject* model,
                          const std::function<void(const QString& line)>& log);

// NotchPlayerView.qml in the app's module.
QUrl defaultNotchView();

} // namespace larkspin
