/*
 * Ties a clock to a QML engine through a small child object, which the engine deletes with itself.
 * Lookups search the children of an object's engine and otherwise fall back to one process-wide
 * system clock.
 */
#include "ui/chrome/ViewClock.h"

#include "core/async/SystemClock.h"

#include <QObject>
#include <QQmlEngine>

namespace larkspin::ViewClock {

namespace {

// Holds the engine's clock as a child of the engine.
class Holder final : public QObject {
public:
    Holder(Clock& clock, QQmlEngine& engine) : QObject(&engine), clock(clock) {}
    Clock& clock;
};

Holder* holderOf(const QQmlEngine* engine)
{
    if (!engine)
        return nullptr;
    for (QObject* child : engine->children()) {
        if (auto* holder = dynamic_cast<Holder*>(child))
            return holder;
    }
    return nullptr;
}

} // namespace

void install(Clock& clock, QQmlEngine& engine)
{
    // Leaves one holder per engine; a Slot that has already looked up its clock keeps the old one.
    delete holderOf(&engine);
    new Holder(clock, engine);
}

Clock& of(const QObject* object)
{
    if (Holder* holder = holderOf(object ? qmlEngine(object) : nullptr))
        return holder->clock;
    static SystemClock system;
    return system;
}

} // namespace larkspin::ViewClock
