#pragma once

#include <QString>
#include <QStringList>

namespace larkspin {

// Starts a browser, or the desktop's handler for a web address, as its own
// program that we do not wait for.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;

    // Where the program of that name is found; empty when it is not.
    virtual QString findProgram(const QString& name) const = 0;
    // Starts the program with the arguments; false when it could not start.
    virtual bool start(const QString& program, const QStringList& arguments) = 0;
};

} // namespace larkspin
