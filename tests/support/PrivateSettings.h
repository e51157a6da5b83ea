#pragma once

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace larkspin::test {

// Points QSettings' user scope at a temporary folder of this test program's
// run. Under Qt's test mode QSettings would otherwise share one file per test
// program in the home folder, so parallel runs of one program's tests read
// each other's values (a lyrics offset stored by one test showed in another).
// Keep the folder for the life of main().
inline void pointSettingsAt(const QString& folder)
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder);
    }
}

// The folder keepSettingsInThisRun() made; empty before.
inline QString& settingsFolderOfThisRun()
{
    static QString folder;
    return folder;
}

inline std::unique_ptr<QTemporaryDir> keepSettingsInThisRun()
{
    auto folder = std::make_unique<QTemporaryDir>();
    settingsFolderOfThisRun() = folder->path();
    pointSettingsAt(folder->path());
    return folder;
}

} // namespace larkspin::test
