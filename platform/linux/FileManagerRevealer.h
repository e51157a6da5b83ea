#pragma once

#include "platform/FileRevealer.h"

#include <QDBusConnection>
#include <QObject>

namespace larkspin {

class BrowserLauncher;

// Asks the desktop's file manager to show the file selected
// (org.freedesktop.FileManager1 ShowItems on the session bus, without
// waiting); when that call fails, opens the folder that holds the file with
// xdg-open.
class FileManagerRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.FileManager1";
    static constexpr char path[] = "/org/freedesktop/FileManager1";
    static constexpr char interface[] = "org.freedesktop.FileManager1";

    FileManagerRevealer(const QDBusConnection& bus, BrowserLauncher& programs, QObject* parent = nullptr);

    void reveal(const QString& path) override;

private:
    void openFolder(const QString& path);

    QDBusConnection bus_;
    BrowserLauncher& programs_;
};

} // namespace larkspin
