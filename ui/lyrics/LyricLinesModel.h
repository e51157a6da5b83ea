#pragma once

#include "lyrics/LyricLine.h"

#include <QAbstractListModel>
#include <QList>

namespace larkspin {

// The published lines as a list model (roles "text" and "timeSeconds").
// Resets only when the lines themselves change, so delegates survive an
// active-line step.
class LyricLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { TextRole = Qt::UserRole + 1, TimeSecondsRole };

    explicit LyricLinesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LyricLine>& lines() const { return lines_; }
    // Answers whether anything changed.
    bool setLines(const QList<LyricLine>& lines);

private:
    QList<LyricLine> lines_;
};

} // namespace larkspin
