#pragma once

#include "platform/SafariExtensionMessenger.h"

#include <QList>

#include <optional>

namespace larkspin::test {

// Safari as a test scripts it: whether it runs, what its pages are, how its
// extension and AppleScript answer. Every call is recorded. Answers come at
// once unless the page walk is held, in which case the test answers it later
// (or never, for a walk that does not finish).
class FakeSafariExtensionMessenger final : public SafariExtensionMessenger {
public:
    struct Message {
        QString name;
        QVariantMap userInfo;
    };
    struct Script {
        QString text;
        std::chrono::seconds bound{0};
    };

    bool isSafariRunning() const override { return safariRunning; }
    void openSafariApp() override { ++openCount; }
    void collectPageURLs(std::function<void(Result<QStringList>)> done) override;
    void sendExtensionMessage(const QString& name, const QVariantMap& userInfo, Done done) override;
    void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) override;

    // Answers the walks held so far; later walks answer as scripted.
    void answerHeldPageWalks(const Result<QStringList>& answer);
    QStringList messageNames() const;
    int messageCount(const QString& name) const;

    // --- what the test scripts
    bool safariRunning = false;
    // The page walk's answer; none: the walk is held until answered.
    std::optional<Result<QStringList>> pageURLs = QStringList{};
    Result<void> messageResult = {};
    Result<void> scriptResult = {};

    // --- what the code under test did
    int openCount = 0;
    int pageWalks = 0;
    QList<Message> messages;
    QList<Script> scripts;

private:
    QList<std::function<void(Result<QStringList>)>> m_heldWalks;
};

} // namespace larkspin::test
