#pragma once

#include <QObject>

#include <optional>

namespace larkspin {

// The user's login session as the session manager reports it. An
// implementation that cannot reach one answers none and never emits.
class LoginSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LoginSession() override = default;

    struct Facts {
        bool active = true; // the session owns the seat's screen and input
        bool locked = false;

        bool operator==(const Facts&) const = default;
    };

    virtual std::optional<Facts> facts() const = 0;

signals:
    // Either fact changed; carries the new ones.
    void factsChanged(LoginSession::Facts facts);
};

} // namespace larkspin
