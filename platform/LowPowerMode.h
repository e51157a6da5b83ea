#pragma once

#include <QObject>

namespace larkspin {

// The system's power-saving mode, in which the app spends no power on
// decoration (motion video, moving lyrics). An implementation that cannot
// tell answers false and never emits.
class LowPowerMode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LowPowerMode() override = default;

    virtual bool isOn() const = 0;

signals:
    void changed(bool on);
};

} // namespace larkspin
