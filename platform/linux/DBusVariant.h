#pragma once

#include <QVariant>

namespace larkspin {

// A value as the bus hands it, freed of the variants around it (a property
// read answers a variant; the desktop portal wraps the setting's own variant
// in one more) and of the marshalled form Qt leaves a nested variant in.
// An empty variant when what is inside is not a variant nor a plain value.
QVariant unwrapDBusVariant(QVariant value);

} // namespace larkspin
