#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace larkspin {

// The picture the desktop shows on a screen. Answers from what was last read
// and never waits; main thread. An implementation that cannot tell answers
// none and never emits.
class DesktopPicture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopPicture() override = default;

    // The absolute path of the picture file on the screen of this connector
    // name, or none when unknown, not a local file or not available.
    virtual std::optional<QString> pictureFile(const QString& screenName) const = 0;

signals:
    // The desktop's choice of picture changed (a new answer may be ready).
    void changed();
};

} // namespace larkspin
