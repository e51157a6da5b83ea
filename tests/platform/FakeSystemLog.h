#pragma once

#include "platform/SystemLog.h"

#include <QString>

#include <mutex>
#include <utility>
#include <vector>

namespace larkspin::test {

// Records every line; written from the logging queue, read from the test.
class FakeSystemLog : public SystemLog {
public:
    void write(const QString& category, const QString& message) override
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(category, message);
    }

    std::vector<std::pair<QString, QString>> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QString>> lines_;
};

} // namespace larkspin::test
