#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace larkspin {

// A question that destroys or quits: the message, the detail line and the
// title of the button that goes ahead. "Cancel" is always the default.
struct Confirmation {
    QString message;
    QString detail;
    QString actionTitle;
};

// Asks the user before something that cannot be undone; `answer` runs once,
// later, with true only when the action's button was chosen.
class Confirmer {
public:
    virtual ~Confirmer() = default;
    virtual void confirm(const Confirmation& confirmation, std::function<void(bool)> answer) = 0;
};

// The settings window's own dialog (ConfirmDialog.qml draws it over the
// window's content): one question at a time; a new question answers the
// open one with "Cancel".
class DialogConfirmer final : public QObject, public Confirmer {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
public:
    using QObject::QObject;
    ~DialogConfirmer() override;

    void confirm(const Confirmation& confirmation, std::function<void(bool)> answer) override;

    bool isOpen() const { return static_cast<bool>(answer_); }
    QString message() const { return current_.message; }
    QString detail() const { return current_.detail; }
    QString actionTitle() const { return current_.actionTitle; }

    // The dialog's buttons, Return, Escape and closing the window.
    Q_INVOKABLE void answer(bool confirmed);

signals:
    void changed();

private:
    Confirmation current_;
    std::function<void(bool)> answer_;
};

} // namespace larkspin
