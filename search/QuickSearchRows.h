#pragma once

#include "core/TrackPicks.h"
#include "search/QuickSearchRow.h"

#include <QList>
#include <QString>

#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

namespace larkspin {

// The rows of one published list. A leading run of track rows over picked
// tracks is made row by row when a row is first read (its id, header and
// track copy), so a keystroke matching 20,000 tracks builds only the rows
// that are shown or acted on; the rows after the run are kept whole. Copies
// share the rows made so far. Main thread.
class QuickSearchRows {
public:
    using Row = QuickSearchRow;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = qsizetype;
        using pointer = const Row*;
        using reference = const Row&;

        const_iterator() = default;
        const_iterator(const QuickSearchRows* rows, qsizetype index) : rows_(rows), index_(index) {}
        const Row& operator*() const { return (*rows_)[index_]; }
        const Row* operator->() const { return &(*rows_)[index_]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const QuickSearchRows* rows_ = nullptr;
        qsizetype index_ = 0;
    };

    QuickSearchRows() = default;
    QuickSearchRows(QList<Row> rows);
    // Track rows with the ids "<prefix><position>-<key>", the first under `header`.
    QuickSearchRows(QString prefix, std::optional<QString> header, TrackPicks picks);

    void append(Row row);
    void append(const QList<Row>& rows);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    const Row& operator[](qsizetype index) const;
    // Without making the row.
    Row::Kind kindAt(qsizetype index) const;
    // The track of a track row, without making the row; null for other kinds.
    const Track* trackAt(qsizetype index) const;
    // Every row made.
    QList<Row> toList() const;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Data {
        QString prefix;
        std::optional<QString> header;
        TrackPicks run;
        QList<Row> rest;
        // The run's rows made so far, by position; node-based, so a row's
        // address holds while more are made.
        mutable std::unordered_map<qsizetype, Row> made;
    };
    Data& writable();

    std::shared_ptr<Data> d_;
};

} // namespace larkspin
