#pragma once

#include "platform/SafariExtensionMessenger.h"

#include <QList>

#include <optional>

namespace larkspin::test {

// Safari as a test scripts it: whether it runs, what its pages are, how its
// extension and AppleScript answer. Every call is recorded. Answers come at
// once unless held, in which case the test answers them later (or never, for
// a walk that does not finish).
class FakeSafariExtensionMessenger final : public SafariExtensionMessenger {
public:
    struct Message {
        QString extensionIdentifier;
        QString name;
        std::optional<QVariantMap> userInfo;
    };
    struct Script {
        QString text;
        std::chrono::seconds bound{0};
    };

    bool onSystem() const override { return installed; }
    bool isSafariRunning() const override { return safariRunning; }
    void openSafariApp() override { ++openCount; }
    void openInSafari(const QUrl& url) override { openedPages.append(url); }
    void collectPageURLs(std::function<void(Result<QStringList>)> done) override;
    void sendExtensionMessage(const QString& extensionIdentifier, const QString& name,
                              const std::optional<QVariantMap>& userInfo, Delivered done) override;
    void showExtensionPreferences(const QString& extensionIdentifier, Delivered done) override;
    void runAppleScript(const QString& script, std::chrono::seconds bound, Done done) override;

    // Answers the walks held so far; later walks answer as scripted.
    void answerHeldPageWalks(const Result<QStringList>& answer);
    // Answers the messages held so far, oldest first.
    void answerHeldMessages(const std::optional<SafariServicesError>& answer);
    QStringList messageNames() const;
    int messageCount(const QString& name) const;

    // --- what the test scripts
    bool installed = true;
    bool safariRunning = false;
    // The page walk's answer; none: the walk is held until answered.
    std::optional<Result<QStringList>> pageURLs = QStringList{};
    // Each message's answer (none: delivered), unless messages are held.
    std::optional<SafariServicesError> messageResult;
    bool holdMessages = false;
    // The settings page's answers in turn; once used up, it opens.
    QList<std::optional<SafariServicesError>> preferenceResults;
    Result<void> scriptResult = {};

    // --- what the code under test did
    int openCount = 0;
    int pageWalks = 0;
    QList<QUrl> openedPages;
    QList<Message> messages;
    QStringList preferenceRequests;
    QList<Script> scripts;

private:
    QList<std::function<void(Result<QStringList>)>> m_heldWalks;
    QList<Delivered> m_heldMessages;
};

} // namespace larkspin::test
