#pragma once

#include "core/async/Clock.h"
#include "core/async/NextTurn.h"

#include <QCoroTask>
#include <tl/expected.hpp>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace larkspin {

namespace detail {

template <typename T, typename E>
struct TimeoutRace {
    std::stop_source stop; // the operation's and the timer's: stopping it stops the loser
    std::optional<tl::expected<T, E>> result;
    std::coroutine_handle<> waiter;

    void finish(tl::expected<T, E> value)
    {
        if (result) {
            return;
        }
        result = std::move(value);
        stop.request_stop();
        if (waiter) {
            // Resumed on the next turn, never inside whoever finished the race.
            resumeOnMainThread(std::exchange(waiter, {}));
        }
    }

    struct Awaiter {
        TimeoutRace* race;
        bool await_ready() const noexcept { return race->result.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

template <typename T, typename E, typename Operation>
QCoro::Task<> runOperation(std::shared_ptr<TimeoutRace<T, E>> race, Operation operation)
{
    tl::expected<T, E> value = co_await operation(race->stop.get_token());
    race->finish(std::move(value));
}

template <typename T, typename E>
QCoro::Task<> runTimer(std::shared_ptr<TimeoutRace<T, E>> race, Clock& clock, Clock::Duration limit, E timedOut)
{
    if (co_await clock.sleep(limit, race->stop.get_token())) {
        race->finish(tl::unexpected<E>(std::move(timedOut)));
    }
}

} // namespace detail

// Races operation(token) against the clock: the first to end decides, and the
// other is stopped through the token it was given. Past `limit` the answer is
// `timedOut`; when the caller's token stops first it is `cancelled`. An
// operation that ignores its token runs on, and its late answer is dropped.
template <typename T, typename E, typename Operation>
QCoro::Task<tl::expected<T, E>> withTimeout(Clock& clock, Clock::Duration limit, std::stop_token caller,
                                            E timedOut, E cancelled, Operation operation)
{
    auto race = std::make_shared<detail::TimeoutRace<T, E>>();
    detail::runOperation<T, E>(race, std::move(operation));
    detail::runTimer<T, E>(race, clock, limit, std::move(timedOut));
    std::stop_callback onCaller(caller, [race, cancelled] { race->finish(tl::unexpected<E>(cancelled)); });
    co_await typename detail::TimeoutRace<T, E>::Awaiter{race.get()};
    co_return std::move(*race->result);
}

} // namespace larkspin
