#pragma once

#include <QColor>
#include <QObject>

namespace larkspin {

// The orange of every update cue: the General page's update row and button,
// the settings sidebar's badge and the library page's dot. QML reads it as
// the UpdateAccent singleton.
class UpdateAccent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QColor badge READ badge CONSTANT)

public:
    explicit UpdateAccent(QObject* parent = nullptr);
    static UpdateAccent& shared();

    static QColor color() { return QColor::fromRgbF(1.0f, 0.58f, 0.0f, 1.0f); }
    // The small badges beside a title, a touch see-through.
    static QColor badge()
    {
        QColor c = color();
        c.setAlphaF(0.95f);
        return c;
    }
};

} // namespace larkspin
