#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace larkspin {

class CrashClient;

// The post-crash note as its dialog edits it: the note, the reply address,
// whether "Send Note" can send, and the two answers. It answers once; the
// dialog closes on finished(). Main thread.
class CrashFeedbackNote : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    CrashFeedbackNote(QString eventId, CrashClient& client, LogFunction log, QObject* parent = nullptr);

    QString note() const { return note_; }
    void setNote(const QString& note);
    QString email() const { return email_; }
    void setEmail(const QString& email);
    bool canSend() const;
    bool isFinished() const { return finished_; }

    // "Send Note".
    Q_INVOKABLE void send();
    // "Not Now", Escape, or the window closed.
    Q_INVOKABLE void skip();

signals:
    void changed();
    void finished();

private:
    void finish(const QString& line);

    QString eventId_;
    CrashClient& client_;
    LogFunction log_;
    QString note_;
    QString email_;
    bool finished_ = false;
};

} // namespace larkspin
