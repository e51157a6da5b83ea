/*
 * Serves lyric lines to Qt views as one flat list with a text and a time per row. setLines swaps
 * the whole list inside a model reset, after which views read it back through rowCount and data.
 */
#include "ui/lyrics/LyricLinesModel.h"

namespace larkspin {

LyricLinesModel::LyricLinesModel(QObject* parent) : QAbstractListModel(parent) {}

int LyricLinesModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant LyricLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= lines_.size()) {
        return {};
    }
    const LyricLine& line = lines_[index.row()];
    switch (role) {
    case TextRole:
        return line.text;
    case TimeSecondsRole:
        return line.timeSeconds;
    default:
        return {};
    }
}

QHash<int, QByteArray> LyricLinesModel::roleNames() const
{
    return {{TextRole, QByteArrayLiteral("text")}, {TimeSecondsRole, QByteArrayLiteral("timeSeconds")}};
}

bool LyricLinesModel::setLines(const QList<LyricLine>& lines)
{
    if (lines == lines_) {
        return false;
    }
    // The swap sits between the two reset calls because views drop their indexes at the first and
    // read the rows afresh at the second.
    beginResetModel();
    lines_ = lines;
    endResetModel();
    return true;
}

} // namespace larkspin
