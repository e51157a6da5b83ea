#pragma once

#include "signin/KeychainStore.h"
#include "core/async/Result.h"

#include <QCoroTask>

#include <memory>
#include <mutex>
#include <utility>

namespace larkspin {

// One Keychain item's value, read from the secret store once and then kept
// for the owner's life. restore() reads it on the keychain's queue; a store
// that cannot be read (not reachable yet, locked, refused) is an error and
// leaves the cache unread, so the next restore() asks again and "not read
// yet" is never taken for "nothing stored". remember() sets the value at
// once (a save or a clear), and a read that lands after it keeps the newer
// value. The value may be read from any thread; the lock is never held
// while the secret store is called.
template <typename T>
class KeychainCache {
public:
    KeychainCache() = default;
    KeychainCache(const KeychainCache&) = delete;
    KeychainCache& operator=(const KeychainCache&) = delete;

    // `read` runs on the keychain queue: the stored value (what counts as
    // "nothing stored" when the item is missing) or the store's error.
    template <typename Read>
    QCoro::Task<Result<void>> restore(Read read)
    {
        if (isRestored()) {
            co_return Result<void>{};
        }
        // The job holds the cache itself, not its owner: it may run after
        // the owner is gone.
        co_return co_await KeychainStore::run([state = state_, read = std::move(read)]() -> Result<void> {
            // A restore queued behind one that already read the item asks the
            // store no second time (nor shows a second unlock prompt).
            if (state->isRestored()) {
                return {};
            }
            Result<T> value = read();
            if (!value) {
                return tl::unexpected(value.error());
            }
            const std::lock_guard guard(state->lock);
            if (!state->loaded) {
                state->loaded = true;
                state->value = std::move(*value);
            }
            return {};
        });
    }

    // True once restore() has read the item or remember() has set a value.
    bool isRestored() const { return state_->isRestored(); }

    // The cached value; the empty T before anything was read or set.
    T value() const
    {
        const std::lock_guard guard(state_->lock);
        return state_->value;
    }

    void remember(T value)
    {
        const std::lock_guard guard(state_->lock);
        state_->loaded = true;
        state_->value = std::move(value);
    }

private:
    struct State {
        mutable std::mutex lock;
        bool loaded = false;
        T value{};

        bool isRestored() const
        {
            const std::lock_guard guard(lock);
            return loaded;
        }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace larkspin
