/*
 * Creates the shared accent object on first use and keeps it for the process.
 */
#include "ui/chrome/UpdateAccent.h"

namespace larkspin {

UpdateAccent::UpdateAccent(QObject* parent) : QObject(parent) {}

UpdateAccent& UpdateAccent::shared()
{
    static UpdateAccent instance;
    return instance;
}

} // namespace larkspin
