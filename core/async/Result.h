#pragma once

#include <QString>
#include <tl/expected.hpp>

namespace larkspin {

// A failure as every layer reports it: a short machine code ("state_mismatch",
// "response-too-large") and a sentence the user can be shown.
struct Error {
    QString code;
    QString message;

    bool operator==(const Error&) const = default;
};

template <typename T>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(QString code, QString message)
{
    return tl::unexpected<Error>(Error{std::move(code), std::move(message)});
}

} // namespace larkspin
