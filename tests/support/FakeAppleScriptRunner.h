#pragma once

#include "platform/AppleScriptRunner.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace larkspin::test {

// A runner whose answers the test scripts: a reply, an error number, a run
// with no result, or any of them held until the test releases it. Records
// every text it is given. Its runs happen on the real runner queue, so
// whatever waits behind a held script really waits.
class FakeAppleScriptRunner final : public AppleScriptRunner {
public:
    struct Answer {
        Outcome outcome;
        bool held = false;

        static Answer reply(const QString& text)
        {
            return {.outcome = {.descriptor = Descriptor{.stringValue = text, .description = text}, .error = {}}};
        }
        // What a script that returns nothing gives.
        static Answer null()
        {
            return {.outcome = {.descriptor = Descriptor{.stringValue = std::nullopt,
                                                         .description = QStringLiteral("<NSAppleEventDescriptor: null()>")},
                                .error = {}}};
        }
        static Answer error(int number, const QString& message = QStringLiteral("scripted failure"))
        {
            return {.outcome = {.descriptor = {},
                                .error = QVariantMap{{QLatin1String(errorNumberKey), number},
                                                     {QLatin1String(errorMessageKey), message}}}};
        }
        // A text that never became a script: neither result nor error.
        static Answer nothing() { return {}; }
        // Waits in the runner until release().
        Answer heldUntilReleased() const
        {
            Answer copy = *this;
            copy.held = true;
            return copy;
        }
    };

    ~FakeAppleScriptRunner() override
    {
        // A held run must not outlive the test that held it.
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        queue().waitForIdle();
    }

    // The answers to the next runs, in order; then the standing answer.
    void answerNext(Answer answer)
    {
        std::lock_guard lock(mutex_);
        next_.push_back(std::move(answer));
    }
    void answerAlways(Answer answer)
    {
        std::lock_guard lock(mutex_);
        always_ = std::move(answer);
        byText_ = nullptr;
    }
    // Answers by the text run, for tests that send several kinds of script.
    void answerBy(std::function<Answer(const QString& source)> byText)
    {
        std::lock_guard lock(mutex_);
        byText_ = std::move(byText);
    }

    // Lets every run held so far go on.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            releasedThrough_ = holdsStarted_;
        }
        changed_.notify_all();
    }

    QStringList scripts() const
    {
        std::lock_guard lock(mutex_);
        return scripts_;
    }
    int runs() const
    {
        std::lock_guard lock(mutex_);
        return int(scripts_.size());
    }
    int prepares() const
    {
        std::lock_guard lock(mutex_);
        return prepares_;
    }
    // Blocks, in real time, until `count` runs wait in a hold not yet
    // released: the queues' threads are real, and this is how a test knows
    // a script has started.
    bool waitUntilHeld(int count, std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return holdsStarted_ - releasedThrough_ >= count; });
    }

protected:
    void prepare() override
    {
        std::lock_guard lock(mutex_);
        ++prepares_;
    }

    Outcome run(const QString& source) override
    {
        std::unique_lock lock(mutex_);
        scripts_.append(source);
        Answer answer = always_;
        if (!next_.empty()) {
            answer = std::move(next_.front());
            next_.pop_front();
        } else if (byText_) {
            answer = byText_(source);
        }
        if (answer.held) {
            const int ticket = ++holdsStarted_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return closing_ || releasedThrough_ >= ticket; });
        }
        return answer.outcome;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QStringList scripts_;
    std::deque<Answer> next_;
    Answer always_ = Answer::reply(QString());
    std::function<Answer(const QString&)> byText_;
    int holdsStarted_ = 0;
    int releasedThrough_ = 0;
    int prepares_ = 0;
    bool closing_ = false;
};

} // namespace larkspin::test
