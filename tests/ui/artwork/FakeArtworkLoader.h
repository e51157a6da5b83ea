#pragma once

#include "ui/artwork/ArtworkImageLoader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace larkspin::test {

// Stands in for the artwork service: records every load and answers it when
// the test says so, or at once when the test set an immediate answer (as the
// service's memory cache does).
class FakeArtworkLoader {
public:
    struct Call {
        QString path;
        QString link;
        std::optional<std::optional<QImage>> answer;
        std::coroutine_handle<> waiter;
    };

    FakeArtworkLoader() = default;
    FakeArtworkLoader(const FakeArtworkLoader&) = delete;
    FakeArtworkLoader& operator=(const FakeArtworkLoader&) = delete;
    // Loads still waiting end with no image, so their coroutines finish
    // instead of staying suspended; declare the fake before the view, whose
    // guard then finds it gone.
    ~FakeArtworkLoader()
    {
        for (const auto& call : calls) {
            if (!call->answer.has_value()) {
                call->answer.emplace(std::nullopt);
                if (auto waiter = std::exchange(call->waiter, {})) {
                    waiter.resume();
                }
            }
        }
    }

    ArtworkImageLoader loader()
    {
        return [this](QString path, QString link) { return start(std::move(path), std::move(link)); };
    }

    // Every later load answers at once with this.
    void answerImmediately(std::optional<QImage> image) { immediate_.emplace(std::move(image)); }

    void answer(std::size_t index, std::optional<QImage> image)
    {
        auto call = calls.at(index);
        ASSERT_FALSE(call->answer.has_value()) << "call " << index << " was already answered";
        call->answer = std::move(image);
        if (auto waiter = std::exchange(call->waiter, {})) {
            waiter.resume();
        }
    }
    void answerLast(std::optional<QImage> image) { answer(calls.size() - 1, std::move(image)); }
    void failLast() { answerLast(std::nullopt); }

    std::vector<std::shared_ptr<Call>> calls;

    static QImage image(int width, int height, QColor color = Qt::red)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }

private:
    struct Awaiter {
        std::shared_ptr<Call> call;
        bool await_ready() const noexcept { return call->answer.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { call->waiter = handle; }
        std::optional<QImage> await_resume() const { return *call->answer; }
    };

    static QCoro::Task<std::optional<QImage>> wait(std::shared_ptr<Call> call)
    {
        co_return co_await Awaiter{call};
    }

    QCoro::Task<std::optional<QImage>> start(QString path, QString link)
    {
        auto call = std::make_shared<Call>();
        call->path = std::move(path);
        call->link = std::move(link);
        if (immediate_) {
            call->answer = *immediate_;
        }
        calls.push_back(call);
        return wait(call);
    }

    std::optional<std::optional<QImage>> immediate_;
};

} // namespace larkspin::test
