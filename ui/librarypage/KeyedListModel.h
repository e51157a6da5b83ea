#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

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

    void setRows(QList<Row> rows);
    // `keys` in order; `make(i)` gives the row of `keys[i]`, whose first value is that key.
    void setRows(const QStringList& keys, RowMaker make);
    int count() const { return int(slots_.size()); }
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

    void apply(QList<Slot> next);
    // The row at `at` keeps its key; its values become `next`'s.
    void keep(int at, Slot& next);
    static const Row& madeRow(Slot& slot);
    static QVariant valueAt(Slot& slot, int column);

    QStringList roleNames_;
    // Rows are made on read, from const accessors.
    mutable QList<Slot> slots_;
};

} // namespace larkspin
