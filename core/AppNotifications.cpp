/*
 * Hands the parent to QObject, which then owns the hub.
 */
#include "core/AppNotifications.h"

namespace larkspin {

AppNotifications::AppNotifications(QObject* parent) : QObject(parent) {}

} // namespace larkspin
