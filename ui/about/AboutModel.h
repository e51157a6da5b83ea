#pragma once

// QObject first: moc cannot read the standard <concepts> header when it comes
// before Qt's own headers.
#include <QAbstractListModel>
#include <QObject>

#include "core/async/Clock.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace larkspin {

class Opener;

// The notes floating out of the About icon, each kept by its id so that a
// later click's notes join without restarting the flight of earlier ones.
class AboutNotes : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1, glyphRole, dxRole, scaleRole, spinRole };

    struct Note {
        QString id;
        QString glyph;
        double dx = 0;
        double scale = 1;
        double spin = 0;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(const std::vector<Note>& notes);
    // Removes the notes with these ids; other notes stay.
    void remove(const QStringList& ids);
    const std::vector<Note>& notes() const { return notes_; }

private:
    std::vector<Note> notes_;
};

// What the About window shows and does: the name, version and copyright
// lines, the icon's press and notes (timed on the clock), and the three
// links, opened through the desktop. One per window, so a new window starts
// afresh. Main thread.
class AboutModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString copyright READ copyright CONSTANT)
    Q_PROPERTY(bool reduceMotion READ reduceMotion CONSTANT)
    Q_PROPERTY(bool iconPressed READ iconPressed NOTIFY iconPressedChanged)
    Q_PROPERTY(QObject* notes READ notesObject CONSTANT)

public:
    // The build's identity and the maker's addresses; each injectable.
    struct Values {
        QString displayName;
        std::optional<QString> version;
        std::optional<QString> build;
        QString copyright;
        QString website;
        QString supportEmail;
    };

    static constexpr Clock::Duration kPressRelease{160};
    static constexpr Clock::Duration kNotesLife{950};

    AboutModel(Values values, Opener& opener, Clock& clock, bool reduceMotion, QObject* parent = nullptr);

    QString displayName() const { return values_.displayName; }
    QString versionLine() const;
    QString copyright() const { return values_.copyright; }
    bool reduceMotion() const { return reduceMotion_; }
    bool iconPressed() const { return iconPressed_; }
    AboutNotes& notes() { return notes_; }
    QObject* notesObject() { return &notes_; }

    // The icon's click: it sinks for a moment and, unless motion is
    // reduced, releases three notes that leave again 0.95 s later.
    Q_INVOKABLE void puff();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openSupport();
    Q_INVOKABLE void openContact();

signals:
    void iconPressedChanged();

private:
    void setIconPressed(bool pressed);
    void open(const std::optional<QUrl>& address);

    Values values_;
    Opener& opener_;
    Clock& clock_;
    const bool reduceMotion_;
    bool iconPressed_ = false;
    AboutNotes notes_;
    Clock::TimerHandle release_;
    std::vector<Clock::TimerHandle> departures_;
};

} // namespace larkspin
