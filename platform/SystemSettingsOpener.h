#pragma once

#include <QString>
#include <QUrl>

namespace larkspin {

// Opens panes of the system's settings by address, and applications by path.
class SystemSettingsOpener {
public:
    virtual ~SystemSettingsOpener() = default;

    // True when the system reports the address as opened.
    virtual bool open(const QUrl& address) = 0;
    virtual bool launchApplication(const QString& path) = 0;
};

} // namespace larkspin
