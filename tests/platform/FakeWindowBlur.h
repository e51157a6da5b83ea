#pragma once

#include "platform/WindowBlur.h"

#include <QList>
#include <QPointer>
#include <QWindow>

namespace larkspin::test {

// A window system that blurs behind windows while `blurs`, and records the
// windows that asked.
class FakeWindowBlur final : public WindowBlur {
public:
    bool available() const override { return blurs; }
    void blurBehind(QWindow& window) override { asked.append(&window); }

    bool blurs = false;
    QList<QPointer<QWindow>> asked;
};

} // namespace larkspin::test
