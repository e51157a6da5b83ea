/*
 * Builds a SettingsStore over a temporary folder and gives tests hold of what surrounds it: the
 * time, the login item, the log and the answers of its hooks. A test sets the public members and
 * perhaps writes a file, calls open(), changes settings, and calls settle() before it reads the
 * file back. While the manual clock stands still, changes stay in memory until the store is
 * destroyed, which writes what is still waiting.
 */
#pragma once

#include "core/DocumentFiles.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace larkspin::test {

// A store over a settings file in a temporary folder, driven by a ManualClock,
// with a fake login item and a recorded log.
class SettingsStoreFixture : public ::testing::Test {
protected:
    struct Line {
        QString message;
        QString category;
    };

    QString settingsPath() const { return dir_.filePath(QStringLiteral("support/settings.json")); }
    QString supportPath(const QString& name) const { return dir_.filePath(QStringLiteral("support/") + name); }

    void writeSettings(const QByteArray& bytes)
    {
        QDir().mkpath(dir_.filePath(QStringLiteral("support")));
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    SettingsStore& open()
    {
        // The old store goes first, since its destruction writes a waiting change that the new one
        // must read. Assigning over it would destroy it after the new store had loaded.
        store_.reset();
        SettingsStore::Hooks hooks;
        // Reads the member when called, so a test can change the answer after open(); files below
        // is copied and has to be set before.
        hooks.subsonicCredentialsStored = [this] { return subsonicCredentialsStored; };
        hooks.legacyRecentHistoryEnabled = [] { return std::optional<bool>(); };
        hooks.musicAppInstalled = [this] { return musicAppInstalled; };
        hooks.files = files;
        hooks.log = [this](const QString& message, const QString& category) {
            std::lock_guard lock(logMutex_);
            log_.push_back({message, category});
        };
        store_ = std::make_unique<SettingsStore>(settingsPath(), clock, loginItem, hooks);
        return *store_;
    }

    void close() { store_.reset(); }
    // The store open() made last.
    SettingsStore& settingsStore() { return *store_; }

    void clearLog()
    {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }

    // Lets the write delay pass and waits for the queue.
    void settle()
    {
        clock.advance(SettingsStore::kWriteDelay);
        store_->waitForWrites();
    }

    QByteArray fileBytes() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QJsonObject fileObject() const { return QJsonDocument::fromJson(fileBytes()).object(); }

    SettingsPayload fileSettings() const
    {
        const Result<SettingsPayload> decoded = SettingsFile::decode(fileBytes());
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(SettingsPayload{});
    }

    // Returns a copy so that callers go through it without holding the lock.
    std::vector<Line> logLines()
    {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    int countLines(const QString& category, const QString& containing)
    {
        int n = 0;
        for (const Line& line : logLines()) {
            n += line.category == category && line.message.contains(containing) ? 1 : 0;
        }
        return n;
    }

    ManualClock clock;
    FakeLoginItem loginItem;
    // None: the secret store cannot be asked.
    std::optional<bool> subsonicCredentialsStored = false;
    bool musicAppInstalled = true;
    // The file system's steps of a write; the real one when none.
    std::shared_ptr<DocumentFiles> files;

private:
    QTemporaryDir dir_;
    std::mutex logMutex_;
    std::vector<Line> log_;
    // Declared last and so destroyed first: its final write and log lines still find the folder,
    // the mutex and the clock.
    std::unique_ptr<SettingsStore> store_;
};

} // namespace larkspin::test
