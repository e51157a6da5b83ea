#pragma once

#include <QString>

#include <optional>

// The switch that would move every folder and Keychain item into a test
// container. This build never sets a container.
namespace larkspin::UITestMode {

inline constexpr char keychainSuffix[] = " UI Test";

// The test container's folder; absent in this build.
std::optional<QString> containerURL();
// True when containerURL() is present.
bool isActive();

} // namespace larkspin::UITestMode
