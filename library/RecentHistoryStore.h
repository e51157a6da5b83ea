#pragma once

#include <QObject>

#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "core/async/SerialQueue.h"
#include "library/RecentHistoryPolicy.h"
#include "library/RecentTrack.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace larkspin {

class DocumentFiles;
class DocumentSaver;
class UserDefaults;

// The last twenty songs heard from any source, newest first, fed by every
// displayed player state and kept in "recent_history.json" in the support
// folder. A new, replaced or removed entry is written at once; a state that
// only moves the playing song's time on (several a second while it plays) is
// written at most every 10 s, the latest one last, so the disk is not worn by
// the position ticker. A file that cannot be read as a whole is moved aside
// and logged. Main thread; writes on the store's own queue, in call order.
class RecentHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
public:
    static constexpr const char* fileName = "recent_history.json";
    static constexpr const char* enabledKey = "larkspin_recent_history_enabled";
    static constexpr qint64 maxFileBytes = 4LL * 1024 * 1024;
    static constexpr Clock::Duration playedAtWriteInterval{10'000};

    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Dependencies {
        QString supportDir;
        // Where the recording switch is kept; the switch starts on and is not
        // kept when none.
        UserDefaults* defaults = nullptr;
        Log log; // LogService when empty
        // The file system's steps of a write; the real one when none.
        DocumentFiles* files = nullptr;
    };

    RecentHistoryStore(Clock& clock, Dependencies deps, QObject* parent = nullptr);
    // Writes a play time still held back.
    ~RecentHistoryStore() override;

    const QList<RecentTrack>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool isEnabled() const { return isEnabled_; }
    QString filePath() const { return path_; }

    // Switching off pauses recording; nothing is deleted.
    void setEnabled(bool enabled);
    // Records the play a displayed state describes, while recording is on.
    void ingest(const PlayerState& state);
    // Empties the history and its file, whether recording is on or not.
    Q_INVOKABLE void clear();

    // Blocks until every queued write has run and its outcome has been heard
    // (tests, quit).
    void waitForWrites();

signals:
    void itemsChanged();
    void isEnabledChanged();

private:
    void load();
    void setItems(QList<RecentTrack> items);
    void save();
    void log(const QString& message) const;

    Clock& clock_;
    Dependencies deps_;
    QString path_;
    QList<RecentTrack> items_;
    bool isEnabled_ = true;
    // The inputs of the last state ingested and the entry they made.
    std::optional<std::pair<RecentHistoryPolicy::EntryInputs, std::optional<RecentTrack>>> lastEntry_;
    std::optional<qint64> lastWriteMs_;
    Clock::TimerHandle heldWrite_;
    std::shared_ptr<DocumentSaver> saver_;
    SerialQueue queue_{QStringLiteral("Larkspin.recent")};
};

} // namespace larkspin
