#pragma once

#include "search/QuickSearchRows.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// The rows as the list view draws them: each row's texts, mark and cover
// are worked out here once per published list, so the delegates only bind.
class QuickSearchRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        KindRole,       // "track", "target", "webFallback", "nextStep", "hint"
        HeaderRole,     // "" without a header
        TitleRole,
        SubtitleRole,   // "" when there is no second line
        CoverRole,      // track: artwork, else thumbnail address
        MarkRole,       // target and next-step tiles: the mark's source, else ""
        SymbolRole,     // the tile's symbol name when it draws a symbol
        AccessoryRole,  // "arrow.up.right", a key hint ("Ctrl+2") or ""
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows; `query` titles the next-step rows and
    // `appleMusicKeyHint` ("Ctrl+2") is the key hint of "Search Apple Music
    // instead", the keys that pick Apple Music on this system.
    void setRows(const QuickSearchRows& rows, const QString& query, const QString& appleMusicKeyHint);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Display {
        QString id;
        QString kind;
        QString header;
        QString title;
        QString subtitle;
        QString cover;
        QString mark;
        QString symbol;
        QString accessory;
    };
    static Display display(const QuickSearchRow& row, const QString& query, const QString& appleMusicKeyHint);
    // Worked out when the view first asks for the row: a long list costs
    // only its visible rows.
    const Display& displayAt(qsizetype row) const;

    QuickSearchRows rows_;
    QString query_;
    QString appleMusicKeyHint_;
    mutable QHash<qsizetype, Display> displays_;
};

} // namespace larkspin
