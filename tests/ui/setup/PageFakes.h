#pragma once

// Fakes of what the settings pages act on, for tests and benchmarks.

#include "lifecycle/UpdaterController.h"
#include "platform/Opener.h"
#include "tests/support/FakeUpdateFramework.h"
#include "tests/support/RecordingOpener.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/YouTubeSignIn.h"

#include <QCoreApplication>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

namespace larkspin::test {

// Remembers the questions; the test answers them.
class FakeConfirmer final : public Confirmer {
public:
    QList<Confirmation> asked;
    std::function<void(bool)> pending;

    void confirm(const Confirmation& confirmation, std::function<void(bool)> answer) override
    {
        asked.append(confirmation);
        pending = std::move(answer);
    }
    void answer(bool confirmed)
    {
        auto p = std::move(pending);
        pending = nullptr;
        if (p) {
            p(confirmed);
        }
    }
};

using FakeUrlOpener = RecordingOpener;

// The updater over a fake framework, enabled: the test announces a find
// and counts the user's checks.
class FakeUpdater final : public UpdaterController {
public:
    FakeUpdater() : FakeUpdater(new FakeUpdateFramework) {}

    bool available() const { return updateAvailable(); }
    int checks() const { return framework_.userChecks; }
    // A find lands on the next turn, as the framework's callbacks do.
    void found(const QString& label)
    {
        framework_.observer->didFindValidUpdate({label, label});
        QCoreApplication::processEvents();
    }

private:
    explicit FakeUpdater(FakeUpdateFramework* framework)
        : UpdaterController(std::unique_ptr<UpdateFramework>(framework), unusedOpener(),
                            {QStringLiteral("https://example.org/feed.xml"), QStringLiteral("key")})
        , framework_(*framework)
    {
    }
    // An enabled updater opens nothing.
    static Opener& unusedOpener()
    {
        static FakeUrlOpener opener;
        return opener;
    }

    FakeUpdateFramework& framework_;
};

// A Google account whose state the test sets; the row's actions are counted.
class FakeYouTubeSignIn final : public YouTubeSignIn {
public:
    bool available = true;
    bool signedIn = false;
    bool loading = false;
    std::optional<QString> email;
    std::optional<QString> error;
    int signIns = 0;
    int cancels = 0;
    int signOuts = 0;

    bool canSignIn() const override { return available; }
    bool isSignedIn() const override { return signedIn; }
    bool isLoading() const override { return loading; }
    std::optional<QString> signedInEmail() const override { return email; }
    std::optional<QString> authError() const override { return error; }
    void signIn() override
    {
        ++signIns;
        loading = true;
        emit changed();
    }
    void cancelSignIn() override
    {
        ++cancels;
        loading = false;
        emit changed();
    }
    void signOut() override
    {
        ++signOuts;
        signedIn = false;
        emit changed();
    }
};

} // namespace larkspin::test
