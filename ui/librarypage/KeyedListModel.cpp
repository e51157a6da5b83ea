#include "ui/librarypage/KeyedListModel.h"

#include <QSet>

namespace larkspin {

KeyedListModel::KeyedListModel(QStringList roles, QObject* parent)
    : QAbstractListModel(parent)
    , roleNames_(std::move(roles))
{
}

int KeyedListModel::indexOfKey(const QString& key) const
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].value(0).toString() == key) {
            return i;
        }
    }
    return -1;
}

void KeyedListModel::setRows(QList<Row> next)
{
    const int before = count();
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const Row& r : next) {
        nextKeys.insert(r.value(0).toString());
    }

    // A wholly new list (another playlist opened) is one reset: cheaper than
    // thousands of single removals and insertions.
    bool anyKept = false;
    for (const Row& r : rows_) {
        if (nextKeys.contains(r.value(0).toString())) {
            anyKept = true;
            break;
        }
    }
    if (!anyKept) {
        if (!rows_.isEmpty() || !next.isEmpty()) {
            beginResetModel();
            rows_ = std::move(next);
            endResetModel();
        }
        if (count() != before) {
            emit countChanged();
        }
        return;
    }

    // Removals, from the back, in runs.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (nextKeys.contains(rows_[i].value(0).toString())) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextKeys.contains(rows_[first - 1].value(0).toString())) {
            --first;
        }
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Walk the new list: keep, move up or insert (in runs) each row at its place.
    QSet<QString> kept;
    for (const Row& r : rows_) {
        kept.insert(r.value(0).toString());
    }
    int i = 0;
    while (i < next.size()) {
        const QString key = next[i].value(0).toString();
        if (i < rows_.size() && rows_[i].value(0).toString() == key) {
            if (rows_[i] != next[i]) {
                rows_[i] = next[i];
                emit dataChanged(index(i), index(i));
            }
            ++i;
            continue;
        }
        if (!kept.contains(key)) {
            int end = i;
            while (end < next.size() && !kept.contains(next[end].value(0).toString())) {
                ++end;
            }
            beginInsertRows({}, i, end - 1);
            for (int j = i; j < end; ++j) {
                rows_.insert(j, next[j]);
            }
            endInsertRows();
            i = end;
            continue;
        }
        int at = i + 1;
        while (at < rows_.size() && rows_[at].value(0).toString() != key) {
            ++at;
        }
        if (at == rows_.size()) { // a key listed twice: the second is a row of its own
            beginInsertRows({}, i, i);
            rows_.insert(i, next[i]);
            endInsertRows();
            ++i;
            continue;
        }
        beginMoveRows({}, at, at, {}, i);
        rows_.removeAt(at);
        rows_.insert(i, next[i]);
        endMoveRows();
        emit dataChanged(index(i), index(i));
        ++i;
    }
    if (rows_.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(rows_.size()) - 1);
        rows_.resize(next.size());
        endRemoveRows();
    }
    if (count() != before) {
        emit countChanged();
    }
}

int KeyedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= rows_.size() || column < 0 || column >= roleNames_.size()) {
        return {};
    }
    return rows_[index.row()].value(column);
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> out;
    for (int i = 0; i < roleNames_.size(); ++i) {
        out.insert(Qt::UserRole + i, roleNames_[i].toUtf8());
    }
    return out;
}

QVariant KeyedListModel::value(int row, const QString& role) const
{
    const int column = roleIndex(role);
    if (row < 0 || row >= rows_.size() || column < 0) {
        return {};
    }
    return rows_[row].value(column);
}

} // namespace larkspin
