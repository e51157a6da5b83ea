#pragma once

#include <QObject>

namespace larkspin {

// The desktop's wish for more contrast, where it keeps one. An
// implementation that cannot read it answers false and never emits.
class DesktopContrast : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopContrast() override = default;

    virtual bool increaseContrast() const = 0;

signals:
    void increaseContrastChanged();
};

} // namespace larkspin
