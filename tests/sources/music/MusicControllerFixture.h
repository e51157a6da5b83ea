#pragma once

#include "sources/music/MusicController.h"

#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "logging/Logger.h"
#include "platform/AppleScriptRunner.h"
#include "tests/support/FakeAppleScriptRunner.h"
#include "tests/support/FakeWorkspace.h"
#include "tests/support/TempAppFolders.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>

namespace larkspin::test {

// Keeps a task's answer for the test to look at once it is there.
template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out)
{
    *out = co_await std::move(task);
}

// A controller over a scripted runner and workspace, on a clock the test
// moves. The workspace knows an installed Music app that does not run.
class MusicControllerFixture : public TempAppFolders {
protected:
    using Answer = FakeAppleScriptRunner::Answer;

    static inline const QString kMusic = QStringLiteral("com.apple.Music");
    static inline const QString kMusicURL = QStringLiteral("file:///Applications/Music.app");
    static constexpr qint64 kMusicPid = 4242;

    void SetUp() override
    {
        TempAppFolders::SetUp();
        workspace.setInstalled(kMusic, kMusicURL);
        music = std::make_unique<MusicController>(runner, workspace, clock, [this](const QString& message) {
            std::lock_guard lock(logMutex_);
            logged_.append(message);
        });
    }
    void TearDown() override
    {
        runner.release();
        settle();
        music.reset();
        settle();
        Logger::flush();
        TempAppFolders::TearDown();
    }

    // Lets every queued script finish and its answer reach the main thread.
    void settle()
    {
        MusicController::queue().waitForIdle();
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }
    void advance(Clock::Duration d)
    {
        QCoreApplication::sendPostedEvents();
        clock.advance(d);
        QCoreApplication::sendPostedEvents();
    }

    // The texts sent so far, as the controller built them: without the
    // bound every run gets.
    QStringList sent()
    {
        settle();
        QStringList texts;
        const QString head = QStringLiteral("with timeout of 5 seconds\n");
        const QString tail = QStringLiteral("\nend timeout");
        for (const QString& script : runner.scripts()) {
            texts.append(script.startsWith(head) && script.endsWith(tail)
                             ? script.sliced(head.size(), script.size() - head.size() - tail.size())
                             : script);
        }
        return texts;
    }
    // How often the controller asked the workspace to start the app.
    qsizetype launches() const { return workspace.opened.count(QStringLiteral("background ") + kMusicURL); }
    QStringList logged() const
    {
        std::lock_guard lock(logMutex_);
        return logged_;
    }

    ManualClock clock;
    FakeAppleScriptRunner runner;
    FakeWorkspace workspace;
    std::unique_ptr<MusicController> music;

private:
    mutable std::mutex logMutex_;
    QStringList logged_;
};

} // namespace larkspin::test
