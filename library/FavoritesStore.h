#pragma once

#include <QObject>

#include "core/async/Clock.h"
#include "core/async/Result.h"
#include "core/async/SerialQueue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace larkspin {

// The user's favourite songs of every source, in display order, and their
// file "favorites.json" in the support folder. Loaded once at construction;
// every change is written whole on the store's own queue, in call order, so
// the file ends with the latest list. A file that cannot be read is moved
// aside and the list starts empty. Main thread.
//
// The records are kept as stored; the matching and toggling rules read them.
class FavoritesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
public:
    static constexpr const char* fileName = "favorites.json";
    static constexpr qint64 maxFileBytes = 32LL * 1024 * 1024;

    FavoritesStore(const QString& supportDir, Clock& clock, QObject* parent = nullptr);
    ~FavoritesStore() override;

    const QList<QJsonObject>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    QString filePath() const { return path_; }

    // Replaces the list and queues its write.
    void setItems(QList<QJsonObject> items);
    // Empties the list at once and deletes the file on the store's queue,
    // after every write queued before it, so no earlier save can bring the
    // favourites back. Fails when the file stays.
    QCoro::Task<Result<void>> reset();

    // Blocks until every queued write has run (tests, quit).
    void waitForWrites() { queue_.waitForIdle(); }

signals:
    void itemsChanged();

private:
    void load(Clock& clock);

    QString path_;
    QList<QJsonObject> items_;
    SerialQueue queue_{QStringLiteral("Larkspin.favorites")};
};

} // namespace larkspin
