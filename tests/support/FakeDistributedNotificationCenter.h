#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <map>
#include <utility>
#include <vector>

namespace larkspin::test {

// A notification centre the test posts into; observers are called at once.
class FakeDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    int addObserver(const QString& name, Observer observer) override
    {
        observers_.emplace(++lastToken_, std::pair{name, std::move(observer)});
        return lastToken_;
    }
    void removeObserver(int token) override { observers_.erase(token); }
    void postNotification(const QString& name) override
    {
        posted.push_back(name);
        post(name, std::nullopt);
    }

    void post(const QString& name, const std::optional<QVariantMap>& userInfo)
    {
        // A copy: an observer may remove itself.
        const auto observers = observers_;
        for (const auto& [token, entry] : observers) {
            if (entry.first == name) {
                entry.second(userInfo);
            }
        }
    }
    std::size_t observerCount() const { return observers_.size(); }

    // What the code under test posted, in order.
    std::vector<QString> posted;

private:
    std::map<int, std::pair<QString, Observer>> observers_;
    int lastToken_ = 0;
};

} // namespace larkspin::test
