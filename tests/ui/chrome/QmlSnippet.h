#pragma once

// Builds a QML snippet that imports QtQuick and Larkspin into a shown window,
// for the view tests of the module's components.

#include <QByteArray>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {

// The snippet's root, parented to the window's content and shown (the window
// resized first when a size is given); the QML errors are a test failure
// when it does not build.
inline std::unique_ptr<QObject> showQmlSnippet(QQmlEngine& engine, QQuickWindow& window, const QByteArray& body,
                                               QSize size = {})
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Larkspin\n" + body, QUrl(QStringLiteral("qrc:/test/Snippet.qml")));
    std::unique_ptr<QObject> root(component.create());
    EXPECT_TRUE(root) << component.errorString().toStdString();
    if (auto* item = qobject_cast<QQuickItem*>(root.get())) {
        item->setParentItem(window.contentItem());
        if (size.isValid()) {
            window.resize(size);
        }
        window.show();
        QCoreApplication::processEvents();
    }
    return root;
}

} // namespace larkspin::test
