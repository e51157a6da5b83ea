#pragma once

#include "core/async/Result.h"

#include <QString>

#include <optional>

namespace larkspin {

// Whether one document's saves are failing. A full or read-only disk fails
// every save of a document until it is mended: the log hears of it when the
// saves start failing and when they work again, not at every save (failing,
// saved, failing again logs three lines). Used by the document's one writer
// (its queue), never from two threads at once.
class SaveHealth {
public:
    explicit SaveHealth(QString document) : document_(std::move(document)) {}

    // The line to log when this outcome changes the state, none otherwise.
    std::optional<QString> note(const Result<void>& outcome)
    {
        if (!outcome) {
            if (failing_) {
                return std::nullopt;
            }
            failing_ = true;
            return QStringLiteral("%1 cannot be saved: %2").arg(document_, outcome.error().message);
        }
        if (!failing_) {
            return std::nullopt;
        }
        failing_ = false;
        return QStringLiteral("%1 saved again").arg(document_);
    }

    bool failing() const { return failing_; }

private:
    QString document_;
    bool failing_ = false;
};

} // namespace larkspin
