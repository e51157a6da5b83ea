#pragma once

#include "core/async/Clock.h"
#include "platform/SchemeHandlers.h"

#include <QProcessEnvironment>

namespace larkspin {

// The freedesktop answer: `xdg-mime query default x-scheme-handler/<scheme>`,
// run with an argument list (no shell) under a time limit on the clock.
class XdgSchemeHandlers final : public SchemeHandlers {
public:
    static constexpr Clock::Duration answerTimeout{5000};

    explicit XdgSchemeHandlers(Clock& clock,
                               QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    void handlerFor(const QString& scheme, std::function<void(std::optional<QString>)> done) override;

    // A scheme as RFC 3986 allows it: a letter, then letters, digits, "+",
    // "-" or ".".
    static bool isSchemeName(const QString& scheme);
    // The first line of the answer, trimmed; none when empty.
    static std::optional<QString> handlerFromOutput(const QByteArray& output);

private:
    Clock& clock_;
    QProcessEnvironment environment_;
};

} // namespace larkspin
