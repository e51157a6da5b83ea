#include "ui/librarypage/KeyedListModel.h"

#include <QSet>

#include <algorithm>

namespace larkspin {

KeyedListModel::KeyedListModel(QStringList roles, QObject* parent)
    : QAbstractListModel(parent)
    , roleNames_(std::move(roles))
{
}

int KeyedListModel::indexOfKey(const QString& key) const
{
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i].key == key) {
            return i;
        }
    }
    return -1;
}

void KeyedListModel::setRows(QList<Row> rows)
{
    QList<Slot> next;
    next.reserve(rows.size());
    for (Row& r : rows) {
        QString key = r.value(0).toString();
        next.append(Slot{std::move(key), nullptr, 0, std::move(r)});
    }
    apply(std::move(next));
}

void KeyedListModel::setRows(const QStringList& keys, RowMaker make)
{
    const auto maker = std::make_shared<const RowMaker>(std::move(make));
    QList<Slot> next;
    next.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        next.append(Slot{keys[i], maker, i, {}});
    }
    apply(std::move(next));
}

const KeyedListModel::Row& KeyedListModel::madeRow(Slot& slot)
{
    if (slot.maker) {
        slot.row = (*slot.maker)(slot.position);
        slot.maker.reset();
    }
    return slot.row;
}

QVariant KeyedListModel::valueAt(Slot& slot, int column)
{
    // The key is known without making the row.
    return column == 0 ? QVariant(slot.key) : madeRow(slot).value(column);
}

void KeyedListModel::apply(QList<Slot> next)
{
    const int before = count();

    // The same keys in the same order (a keystroke that kept every match):
    // each row stays where it is, without a set of keys to build.
    const auto sameKey = [](const Slot& a, const Slot& b) { return a.key == b.key; };
    if (!slots_.isEmpty() && std::equal(slots_.cbegin(), slots_.cend(), next.cbegin(), next.cend(), sameKey)) {
        for (int i = 0; i < next.size(); ++i) {
            keep(i, next[i]);
        }
        return;
    }

    // A wholly new list (another playlist opened) is one reset: cheaper than
    // thousands of single removals and insertions.
    QSet<QString> nextKeys;
    bool anyKept = false;
    if (!slots_.isEmpty()) {
        nextKeys.reserve(next.size());
        for (const Slot& s : next) {
            nextKeys.insert(s.key);
        }
        for (const Slot& s : slots_) {
            if (nextKeys.contains(s.key)) {
                anyKept = true;
                break;
            }
        }
    }
    if (!anyKept) {
        if (!slots_.isEmpty() || !next.isEmpty()) {
            beginResetModel();
            slots_ = std::move(next);
            endResetModel();
        }
        if (count() != before) {
            emit countChanged();
        }
        return;
    }

    // Removals, from the back, in runs.
    for (int i = int(slots_.size()) - 1; i >= 0;) {
        if (nextKeys.contains(slots_[i].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextKeys.contains(slots_[first - 1].key)) {
            --first;
        }
        beginRemoveRows({}, first, i);
        slots_.erase(slots_.begin() + first, slots_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Walk the new list: keep, move up or insert (in runs) each row at its place.
    QSet<QString> kept;
    for (const Slot& s : slots_) {
        kept.insert(s.key);
    }
    int i = 0;
    while (i < next.size()) {
        const QString key = next[i].key;
        if (i < slots_.size() && slots_[i].key == key) {
            keep(i, next[i]);
            ++i;
            continue;
        }
        if (!kept.contains(key)) {
            int end = i;
            while (end < next.size() && !kept.contains(next[end].key)) {
                ++end;
            }
            beginInsertRows({}, i, end - 1);
            for (int j = i; j < end; ++j) {
                slots_.insert(j, next[j]);
            }
            endInsertRows();
            i = end;
            continue;
        }
        int at = i + 1;
        while (at < slots_.size() && slots_[at].key != key) {
            ++at;
        }
        if (at == slots_.size()) { // a key listed twice: the second is a row of its own
            beginInsertRows({}, i, i);
            slots_.insert(i, next[i]);
            endInsertRows();
            ++i;
            continue;
        }
        beginMoveRows({}, at, at, {}, i);
        slots_.removeAt(at);
        slots_.insert(i, next[i]);
        endMoveRows();
        emit dataChanged(index(i), index(i));
        ++i;
    }
    if (slots_.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(slots_.size()) - 1);
        slots_.resize(next.size());
        endRemoveRows();
    }
    if (count() != before) {
        emit countChanged();
    }
}

void KeyedListModel::keep(int at, Slot& next)
{
    // Only a row that was read can have changed for anyone.
    if (slots_[at].maker) {
        slots_[at] = std::move(next);
    } else if (madeRow(slots_[at]) != madeRow(next)) {
        slots_[at] = std::move(next);
        emit dataChanged(index(at), index(at));
    }
}

int KeyedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(slots_.size());
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= slots_.size() || column < 0 || column >= roleNames_.size()) {
        return {};
    }
    return valueAt(slots_[index.row()], column);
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
    if (row < 0 || row >= slots_.size() || column < 0) {
        return {};
    }
    return valueAt(slots_[row], column);
}

} // namespace larkspin
