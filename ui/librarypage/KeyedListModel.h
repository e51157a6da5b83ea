#pragma once

#include "core/TrackPicks.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace larkspin {

// A list of rows for a QML ListView, each row a fixed set of named values
// whose first is its key. A new list is applied in one batch of removals,
// moves, insertions and changes by key, so the view keeps the delegates (and
// their state: hover, artwork) of rows that stay. Keys are unique within a
// list. Main thread.
//
// A list may be handed over as its keys and a maker: a row's values are then
// made the first time one is read, so a 5,000-song list costs its keys and
// the rows on screen. A row nobody has read has no observer, so a new list
// replaces it without a change signal; a row that was read is compared with
// its new values as a made row is.
//
// The keyed rows may be followed by a run of picked tracks, one row each,
// keyed "<prefix><position>-<identity>" (TrackPicks::keyAt): a run is
// neither keyed nor made until a row is read, and the next run is compared
// with it position by position, so a search matching 20,000 songs costs its
// comparison and the rows on screen. A run's keys are never a keyed row's.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Row = QList<QVariant>; // in the order of the role names
    // The row at a position of the keys it was handed with. Called later,
    // at any time until the next list replaces it (a view may read an old
    // row while a new list is being applied), so it holds the values it
    // needs instead of reading state that changes with the next list.
    using RowMaker = std::function<Row(qsizetype position)>;

    // `roles` names the values of a row; the first is the key.
    explicit KeyedListModel(QStringList roles, QObject* parent = nullptr);

    struct Run {
        QString prefix;
        TrackPicks picks;
        // The row of the pick at a position, whose first value is its key.
        RowMaker make;
    };

    void setRows(QList<Row> rows);
    // `keys` in order; `make(i)` gives the row of `keys[i]`, whose first value is that key.
    void setRows(const QStringList& keys, RowMaker make, Run run = {});
    int count() const { return int(slots_.size() + runCount()); }
    int indexOfKey(const QString& key) const;
    int roleIndex(const QString& name) const { return int(roleNames_.indexOf(name)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // One value of a row, for tests and the QML that reads outside a delegate.
    Q_INVOKABLE QVariant value(int row, const QString& role) const;

signals:
    void countChanged();

private:
    struct Slot {
        QString key;
        // Until the row is made: its maker and its position in the keys the maker came with.
        std::shared_ptr<const RowMaker> maker;
        qsizetype position = 0;
        Row row;
    };

    // A run as the model holds it, with the rows read so far by position.
    struct HeldRun {
        QString prefix;
        TrackPicks picks;
        std::shared_ptr<const RowMaker> make;
        std::unordered_map<qsizetype, Row> made;

        qsizetype size() const { return make ? picks.size() : 0; }
        const Row& rowAt(qsizetype position);
        // The same song at `position` in both runs (their prefixes aside).
        bool samePickAt(qsizetype position, const HeldRun& other) const;
    };
    // While one run gives way to the next, the model shows the old run's
    // first `kept` rows, then the next run's rows from `from` on.
    struct RunChange {
        HeldRun next;
        qsizetype kept = 0;
        qsizetype from = 0;
    };

    void apply(QList<Slot> next, HeldRun nextRun);
    void applyKeyed(QList<Slot> next);
    void applyRun(HeldRun next);
    // The old run's row at `position`, read as `shown`, stays: it becomes the next run's.
    void keepRunRow(qsizetype position, const Row& shown);
    static bool sameKeys(const QList<Slot>& a, const QList<Slot>& b);
    bool anyKept(const QList<Slot>& next, const HeldRun& nextRun) const;
    qsizetype runCount() const { return change_ ? change_->kept + change_->next.size() - change_->from : run_.size(); }
    QVariant runValue(qsizetype position, int column) const;
    // The key of a run's row, made now.
    QString runKey(qsizetype position) const;
    // The row at `at` keeps its key; its values become `next`'s.
    void keep(int at, Slot& next);
    static const Row& madeRow(Slot& slot);
    static QVariant valueAt(Slot& slot, int column);

    QStringList roleNames_;
    // Rows are made on read, from const accessors.
    mutable QList<Slot> slots_;
    mutable HeldRun run_;
    mutable std::optional<RunChange> change_;
};

} // namespace larkspin
