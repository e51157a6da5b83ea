#pragma once

#include <QString>
#include <QUrl>

namespace larkspin {

// Opens panes of the system's settings by address, and applications by path.
class SystemSettingsOpener {
public:
    virtual ~SystemSettingsOpener() = default;

    // Whether this system has the panes at all: where it has none, no page
    // offers a button that would open one, nor sends the user there.
    virtual bool canOpenSystemSettings() const = 0;
    // True when the system reports the address as opened.
    virtual bool open(const QUrl& address) = 0;
    virtual bool launchApplication(const QString& path) = 0;
};

} // namespace larkspin
