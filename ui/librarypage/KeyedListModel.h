#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace larkspin {

// A list of rows for a QML ListView, each row a fixed set of named values
// whose first is its key. A new list is applied in one batch of removals,
// moves, insertions and changes by key, so the view keeps the delegates (and
// their state: hover, artwork) of rows that stay. Keys are unique within a
// list. Main thread.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Row = QList<QVariant>; // in the order of the role names

    // `roles` names the values of a row; the first is the key.
    explicit KeyedListModel(QStringList roles, QObject* parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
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
    QStringList roleNames_;
    QList<Row> rows_;
};

} // namespace larkspin
