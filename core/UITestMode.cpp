/*
 * Answers that no container is set, so isActive() is false.
 */
#include "core/UITestMode.h"

namespace larkspin::UITestMode {

std::optional<QString> containerURL()
{
    return std::nullopt;
}

bool isActive()
{
    return containerURL().has_value();
}

} // namespace larkspin::UITestMode
