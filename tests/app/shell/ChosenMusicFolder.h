#pragma once

// The settings a user leaves after choosing a music folder and Local Files
// as the source (setup done), written before the program starts.

#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFolderReference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin::test {

inline ::testing::AssertionResult chooseMusicFolder(const QString& music)
{
    const std::optional<QByteArray> folder = LocalFolderReference::make(music);
    if (!folder) {
        return ::testing::AssertionFailure() << "no reference to " << music.toStdString();
    }
    const QString settingsPath = SettingsStore::defaultFilePath();
    QFile settings(settingsPath);
    if (!QDir().mkpath(QFileInfo(settingsPath).path()) || !settings.open(QIODevice::WriteOnly)) {
        return ::testing::AssertionFailure() << "cannot write " << settingsPath.toStdString();
    }
    settings.write(R"({"playbackSource":"local_files","localFilesEnabled":true,"setupCompleted":true,)"
                   R"("localFilesFolderBookmark":")"
                   + folder->toBase64() + R"("})");
    return ::testing::AssertionSuccess();
}

} // namespace larkspin::test
