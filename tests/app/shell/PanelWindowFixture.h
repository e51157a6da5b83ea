#pragma once

// The delegate's panel window as a user handles it, with the shown items of
// its visual tree, and, for the library page's rows, four local songs in the
// queue (made with sox), playing from the first.

#include "app/shell/AppDelegate.h"
#include "app/shell/PlaybackWiring.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "ui/chrome/FloatingPanel.h"

#include <QElapsedTimer>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace larkspin::test {

class PanelWindowFixture : public DelegateWithFakes {
protected:
    FloatingPanel* panel() const { return delegate->panel().window(); }

    // Real playback, the window system and Qt's animations run in real time;
    // the application's own timers run on the manual clock, which moves on
    // with them.
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock.advance(std::chrono::milliseconds(20));
        }
        return true;
    }

    void showFloating()
    {
        delegate->panel().showPanel();
        ASSERT_TRUE(pumpUntil([this] { return panel()->isExposed() && !delegate->panel().isFrameAnimating(); }));
    }

    // The shown items of that name in the visual tree (list rows are not
    // QObject children of their list), top to bottom; under `root`, or in
    // the panel.
    QList<QQuickItem*> shown(const QString& name, QQuickItem* root = nullptr) const
    {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible()) {
                return;
            }
            if (item->objectName() == name && item->width() > 0) {
                out.append(item);
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(root ? root : panel()->contentItem());
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }

    // A point of the item, in the window, at xFraction of its width.
    static QPoint inside(QQuickItem* item, double xFraction = 0.3)
    {
        return item->mapToScene(QPointF(item->width() * xFraction, item->height() / 2)).toPoint();
    }

    // The middle of a song row's own 26 points, under its section label.
    static QPoint rowBody(QQuickItem* row, double xFraction = 0.3)
    {
        return row->mapToScene(QPointF(row->width() * xFraction, row->height() - 13)).toPoint();
    }

    // Four songs in the queue on the first, paused: Up Next lists the
    // current one and three that may move. A fatal failure when the songs cannot be
    // made or scanned.
    void queueFourSongs()
    {
        const QString music = path(QStringLiteral("Music"));
        for (const QString& title : titles) {
            const QString song = music + QStringLiteral("/%1.flac").arg(title);
            ASSERT_TRUE(writeFlac(song, 20.0));
            Tags tags;
            tags.title = title;
            tags.artist = QStringLiteral("The Wrens");
            writeTags(song, tags);
        }
        LocalFilesStore& store = delegate->playback().localFiles();
        ASSERT_TRUE(store.chooseFolder(music));
        ASSERT_TRUE(pumpUntil([&] {
            store.waitForBackgroundWork();
            return !store.isScanning() && store.tracks().size() == titles.size();
        }));
        delegate->settingsStore().setPlaybackSource(PlaybackSource::localFiles);
        settle();
        store.player().playQueue(store.tracks(), 0, QStringLiteral("All Songs"));
        // Paused at once: the queue stays on its first song however long
        // the test takes.
        store.player().pause();
        ASSERT_TRUE(pumpUntil([&] { return store.player().queue().size() == titles.size(); }));
        ASSERT_EQ(store.player().queueIndex(), 0);
    }

    QStringList queueTitles() const
    {
        QStringList out;
        for (const Track& t : delegate->playback().localFiles().player().queue()) {
            out << t.title;
        }
        return out;
    }

    const QStringList titles{QStringLiteral("Alder"), QStringLiteral("Birch"), QStringLiteral("Cedar"),
                             QStringLiteral("Dogwood")};
};

} // namespace larkspin::test
