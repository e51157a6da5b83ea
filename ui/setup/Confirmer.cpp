/*
 * Keeps one pending answer callback, whose presence is what makes the dialog open, and calls it
 * once with the outcome.
 */
#include "ui/setup/Confirmer.h"

namespace larkspin {

DialogConfirmer::~DialogConfirmer()
{
    // A window that goes while asking has said no.
    if (answer_) {
        auto pending = std::move(answer_);
        answer_ = nullptr;
        pending(false);
    }
}

void DialogConfirmer::confirm(const Confirmation& confirmation, std::function<void(bool)> answer)
{
    if (answer_) {
        auto previous = std::move(answer_);
        answer_ = nullptr;
        previous(false);
    }
    current_ = confirmation;
    answer_ = std::move(answer);
    emit changed();
}

void DialogConfirmer::answer(bool confirmed)
{
    if (!answer_) {
        return;
    }
    // The callback is cleared before it runs, so it may ask a new question without that one being
    // cancelled or wiped.
    auto pending = std::move(answer_);
    answer_ = nullptr;
    emit changed();
    pending(confirmed);
}

} // namespace larkspin
