#pragma once

#include <QObject>
#include <QString>

namespace larkspin {

// LyricTextPolicy for QML (the singleton LyricText).
class LyricText : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "♪" for an empty line, control characters as spaces, a runaway line cut.
    Q_INVOKABLE QString display(const QString& text) const;
};

} // namespace larkspin
