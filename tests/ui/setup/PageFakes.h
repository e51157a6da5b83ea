#pragma once

// Fakes of what the settings pages act on, for tests and benchmarks.

#include "services/UpdaterController.h"
#include "platform/Opener.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/YouTubeSignIn.h"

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

class FakeUpdater final : public UpdaterController {
public:
    bool available = false;
    std::optional<QString> version;
    int checks = 0;

    bool updateAvailable() const override { return available; }
    std::optional<QString> availableVersionString() const override { return version; }
    bool checksByItself() const override { return true; }
    bool canCheck() const override { return true; }
    void checkForUpdates() override { ++checks; }
    void found(const QString& newVersion)
    {
        available = true;
        version = newVersion;
        emit changed();
    }
};

class FakeUrlOpener final : public Opener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& address) override
    {
        opened.append(address);
        return true;
    }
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
