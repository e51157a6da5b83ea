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
    // A run's key names its position: only that row's key is made.
    if (run_.size() == 0 || change_ || !key.startsWith(run_.prefix)) {
        return -1;
    }
    const qsizetype dash = key.indexOf(QLatin1Char('-'), run_.prefix.size());
    bool ok = false;
    const qsizetype position = QStringView(key).mid(run_.prefix.size(), dash - run_.prefix.size()).toLongLong(&ok);
    if (!ok || dash < 0 || position < 0 || position >= run_.size() || run_.picks.keyAt(run_.prefix, position) != key) {
        return -1;
    }
    return int(slots_.size() + position);
}

void KeyedListModel::setRows(QList<Row> rows)
{
    QList<Slot> next;
    next.reserve(rows.size());
    for (Row& r : rows) {
        QString key = r.value(0).toString();
        next.append(Slot{std::move(key), nullptr, 0, std::move(r)});
    }
    apply(std::move(next), {});
}

void KeyedListModel::setRows(const QStringList& keys, RowMaker make, Run run)
{
    const auto maker = std::make_shared<const RowMaker>(std::move(make));
    QList<Slot> next;
    next.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        next.append(Slot{keys[i], maker, i, {}});
    }
    HeldRun nextRun;
    if (!run.picks.isEmpty()) {
        nextRun = HeldRun{std::move(run.prefix), std::move(run.picks),
                          std::make_shared<const RowMaker>(std::move(run.make)), {}};
    }
    apply(std::move(next), std::move(nextRun));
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

const KeyedListModel::Row& KeyedListModel::HeldRun::rowAt(qsizetype position)
{
    auto found = made.find(position);
    if (found == made.end()) {
        found = made.emplace(position, (*make)(position)).first;
    }
    return found->second;
}

bool KeyedListModel::HeldRun::samePickAt(qsizetype position, const HeldRun& other) const
{
    return picks.samePickAt(position, other.picks);
}

QString KeyedListModel::runKey(qsizetype position) const
{
    if (change_ && position >= change_->kept) {
        const qsizetype at = change_->from + position - change_->kept;
        return change_->next.picks.keyAt(change_->next.prefix, at);
    }
    return run_.picks.keyAt(run_.prefix, position);
}

QVariant KeyedListModel::runValue(qsizetype position, int column) const
{
    if (column == 0) {
        return runKey(position);
    }
    if (change_ && position >= change_->kept) {
        return change_->next.rowAt(change_->from + position - change_->kept).value(column);
    }
    return run_.rowAt(position).value(column);
}

bool KeyedListModel::sameKeys(const QList<Slot>& a, const QList<Slot>& b)
{
    const auto sameKey = [](const Slot& x, const Slot& y) { return x.key == y.key; };
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameKey);
}

bool KeyedListModel::anyKept(const QList<Slot>& next, const HeldRun& nextRun) const
{
    // The same keys in the same order (a keystroke that kept every match)
    // need no set of keys to tell.
    if (!slots_.isEmpty() && sameKeys(slots_, next)) {
        return true;
    }
    // Runs under different prefixes share no row.
    const qsizetype common = run_.prefix == nextRun.prefix ? std::min(run_.size(), nextRun.size()) : 0;
    for (qsizetype i = 0; i < common; ++i) {
        if (run_.samePickAt(i, nextRun)) {
            return true;
        }
    }
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const Slot& s : next) {
        nextKeys.insert(s.key);
    }
    return std::any_of(slots_.cbegin(), slots_.cend(), [&](const Slot& s) { return nextKeys.contains(s.key); });
}

void KeyedListModel::apply(QList<Slot> next, HeldRun nextRun)
{
    const int before = count();
    // A wholly new list (another playlist opened) is one reset: cheaper than
    // thousands of single removals and insertions.
    if (before == 0 || !anyKept(next, nextRun)) {
        if (before != 0 || !next.isEmpty() || nextRun.size() != 0) {
            beginResetModel();
            slots_ = std::move(next);
            run_ = std::move(nextRun);
            endResetModel();
        }
    } else {
        applyKeyed(std::move(next));
        applyRun(std::move(nextRun));
    }
    if (count() != before) {
        emit countChanged();
    }
}

void KeyedListModel::applyKeyed(QList<Slot> next)
{
    // The same keys in the same order: each row stays where it is, without
    // a set of keys to build.
    if (sameKeys(slots_, next)) {
        for (int i = 0; i < next.size(); ++i) {
            keep(i, next[i]);
        }
        return;
    }
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const Slot& s : next) {
        nextKeys.insert(s.key);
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
}

void KeyedListModel::applyRun(HeldRun next)
{
    // From the back, so the rows before a change keep their places: first
    // the old run's tail goes or the next run's comes, then each stretch of
    // positions whose songs differ is removed and inserted again.
    const int offset = int(slots_.size());
    const qsizetype oldSize = run_.size();
    const qsizetype nextSize = next.size();
    change_.emplace(RunChange{std::move(next), oldSize, nextSize});
    if (oldSize > nextSize) {
        beginRemoveRows({}, offset + int(nextSize), offset + int(oldSize) - 1);
        change_->kept = nextSize;
        endRemoveRows();
    } else if (nextSize > oldSize) {
        beginInsertRows({}, offset + int(oldSize), offset + int(nextSize) - 1);
        change_->from = oldSize;
        endInsertRows();
    }
    // Runs under different prefixes share no row; the prefix is compared
    // once, not at each of the run's positions.
    const bool samePrefix = run_.prefix == change_->next.prefix;
    const auto sameRow = [&](qsizetype position) { return samePrefix && run_.samePickAt(position, change_->next); };
    for (qsizetype last = std::min(oldSize, nextSize) - 1; last >= 0;) {
        const bool same = sameRow(last);
        qsizetype first = last;
        while (first > 0 && sameRow(first - 1) == same) {
            --first;
        }
        if (same) {
            change_->kept = first;
            change_->from = first;
            // Only a row that was read can have changed for anyone.
            for (const auto& [position, row] : run_.made) {
                if (position >= first && position <= last) {
                    keepRunRow(position, row);
                }
            }
        } else {
            beginRemoveRows({}, offset + int(first), offset + int(last));
            change_->kept = first;
            endRemoveRows();
            beginInsertRows({}, offset + int(first), offset + int(last));
            change_->from = first;
            endInsertRows();
        }
        last = first - 1;
    }
    run_ = std::move(change_->next);
    change_.reset();
}

void KeyedListModel::keepRunRow(qsizetype position, const Row& shown)
{
    if (change_->next.rowAt(position) != shown) {
        emit dataChanged(index(int(slots_.size() + position)), index(int(slots_.size() + position)));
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
    return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= roleNames_.size()) {
        return {};
    }
    return index.row() < slots_.size() ? valueAt(slots_[index.row()], column) : runValue(index.row() - slots_.size(), column);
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
    if (row < 0 || row >= count() || column < 0) {
        return {};
    }
    return row < slots_.size() ? valueAt(slots_[row], column) : runValue(row - slots_.size(), column);
}

} // namespace larkspin
