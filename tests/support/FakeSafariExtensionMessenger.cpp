/*
 * Records each request, then answers it on the caller's thread before returning, or keeps its
 * callback for the test to answer later. Whether a call is held is decided when it arrives, so
 * changing the script afterwards does not release callbacks already kept. Empty callbacks are
 * accepted throughout.
 */
#include "tests/support/FakeSafariExtensionMessenger.h"

namespace larkspin::test {

void FakeSafariExtensionMessenger::collectPageURLs(std::function<void(Result<QStringList>)> done)
{
    ++pageWalks;
    if (!pageURLs) {
        m_heldWalks.append(std::move(done));
        return;
    }
    if (done) {
        done(*pageURLs);
    }
}

void FakeSafariExtensionMessenger::sendExtensionMessage(const QString& extensionIdentifier, const QString& name,
                                                        const std::optional<QVariantMap>& userInfo, Delivered done)
{
    messages.append(Message{extensionIdentifier, name, userInfo});
    if (holdMessages) {
        m_heldMessages.append(std::move(done));
        return;
    }
    if (done) {
        done(messageResult);
    }
}

void FakeSafariExtensionMessenger::showExtensionPreferences(const QString& extensionIdentifier, Delivered done)
{
    preferenceRequests.append(extensionIdentifier);
    // An answer is used up even when the caller passed no callback, so the list must hold one
    // entry per request.
    const std::optional<SafariServicesError> answer
        = preferenceResults.isEmpty() ? std::nullopt : preferenceResults.takeFirst();
    if (done) {
        done(answer);
    }
}

void FakeSafariExtensionMessenger::runAppleScript(const QString& script, std::chrono::seconds bound, Done done)
{
    scripts.append(Script{script, bound});
    if (done) {
        done(scriptResult);
    }
}

void FakeSafariExtensionMessenger::answerHeldPageWalks(const Result<QStringList>& answer)
{
    // The list is emptied before any callback runs. A callback that starts another walk while
    // `pageURLs` is unset has it held for the next call, and the loop's own list does not change
    // under it.
    const auto held = std::exchange(m_heldWalks, {});
    for (const auto& done : held) {
        if (done) {
            done(answer);
        }
    }
}

void FakeSafariExtensionMessenger::answerHeldMessages(const std::optional<SafariServicesError>& answer)
{
    const auto held = std::exchange(m_heldMessages, {});
    for (const auto& done : held) {
        if (done) {
            done(answer);
        }
    }
}

QStringList FakeSafariExtensionMessenger::messageNames() const
{
    QStringList names;
    for (const auto& m : messages) {
        names << m.name;
    }
    return names;
}

int FakeSafariExtensionMessenger::messageCount(const QString& name) const
{
    return static_cast<int>(messageNames().count(name));
}

} // namespace larkspin::test
