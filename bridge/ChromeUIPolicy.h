#pragma once

#include <QString>

#include <optional>

// The Chromium-family browser's part of the YouTube setup: the question the
// browser choice answers, the two setup steps, what the setup offers about
// Chromium, and the one-line connection status.
namespace larkspin::ChromeUIPolicy {

// The accessible label of the Safari/Chrome choice.
QString setupQuestion();

// The setup steps, in order; the raw values are the steps' indices.
enum class ChromeSetupStep { addExtension = 0, openYouTube = 1 };
// None for any other raw value.
std::optional<ChromeSetupStep> setupStepFromRawValue(int raw);

// What the YouTube setup offers about Chromium: nothing, the single offer to
// use a Chromium-family browser instead, or the full browser choice.
enum class ChromeOffer { none, offer, choice };

// The Chrome status line; first match wins: the tab connected, the
// extension seen, else the extension still to be added. No full stop.
QString connectionHint(const QString& browserName, bool extensionSeen, bool tabConnected);

} // namespace larkspin::ChromeUIPolicy
