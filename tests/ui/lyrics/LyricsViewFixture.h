#pragma once

#include "tests/ui/chrome/QmlSnippet.h"
#include "tests/ui/lyrics/PlayingLyrics.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/lyrics/LyricsTypes.h"
#include "ui/lyrics/LyricsViewState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <chrono>

namespace larkspin::test {

// A shown window over the real lyrics engine and its view state; snippets
// read the view state as the root's `lyrics` property.
class LyricsViewFixture : public PlayingLyrics {
protected:
    void SetUp() override
    {
        PlayingLyrics::SetUp();
        registerChromeTypes();
        registerLyricsTypes();
        Motion::shared().setReduceMotion(false);
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.setColor(Qt::black);
        view = std::make_unique<LyricsViewState>(*engine, clock);
    }
    void TearDown() override
    {
        root.reset();
        view.reset();
        Motion::shared().setReduceMotion(false);
        PlayingLyrics::TearDown();
    }

    // `body` is the root item; it declares `property var lyrics`.
    QQuickItem* show(const QByteArray& body, QSize size = {320, 200})
    {
        root = showQmlSnippet(engine_, window, body, size);
        if (root) {
            root->setProperty("lyrics", QVariant::fromValue(view.get()));
        }
        return qobject_cast<QQuickItem*>(root.get());
    }

    // `count` frames of the window, `apart` of the clock between them, each
    // drawn as the window would draw it for the display (a grab is no frame).
    void drawFrames(int count, std::chrono::milliseconds apart)
    {
        for (int i = 0; i < count; ++i) {
            clock.advance(apart);
            QCoreApplication::processEvents();
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&window, &request);
        }
    }

    template <typename T = QQuickItem>
    T* find(const char* name) const
    {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    QQmlEngine engine_;
    QQuickWindow window;
    std::unique_ptr<LyricsViewState> view;
    std::unique_ptr<QObject> root;
};

} // namespace larkspin::test
