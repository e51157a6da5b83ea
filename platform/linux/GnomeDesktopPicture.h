#pragma once

#include "core/async/Clock.h"
#include "platform/DesktopPicture.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

class QProcess;

namespace larkspin {

// The GNOME family's picture (one for every screen): the gsettings tool is
// asked for the color-scheme and then for picture-uri or, when the scheme
// prefers dark, picture-uri-dark. The tool runs as a child process with an
// argument list (no shell) under a time limit on the clock, and its end is a
// signal: nothing blocks the main thread, no thread is needed, and the
// settings backend is whatever the tool would use. Two `gsettings monitor`
// children announce changes, after which the picture is asked again;
// changed() is emitted when the answer differs.
class GnomeDesktopPicture final : public DesktopPicture {
public:
    static constexpr Clock::Duration answerTimeout{5000};

    explicit GnomeDesktopPicture(Clock& clock,
                                 QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                                 QString program = QStringLiteral("gsettings"), QObject* parent = nullptr);
    // Ends the children still running.
    ~GnomeDesktopPicture() override;

    std::optional<QString> pictureFile(const QString& screenName) const override;

private:
    using Answer = std::function<void(std::optional<QByteArray> output)>;

    QProcess* makeChild(const QStringList& arguments);
    void ask(const QStringList& arguments, Answer answer);
    void monitor(const QStringList& arguments);
    void read();

    Clock& clock_;
    QProcessEnvironment environment_;
    QString program_;
    std::optional<QString> picture_;
    quint64 generation_ = 0;
};

} // namespace larkspin
