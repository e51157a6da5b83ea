/*
 * Keeps a list in one shared block with two parts: a run of picked tracks, whose rows are made on
 * first read, and finished rows after it. With a run of 3, index 2 reads the run and index 4 reads
 * the second finished row. Copies share the block until one of them appends.
 */
#include "search/QuickSearchRows.h"

namespace larkspin {

QuickSearchRows::QuickSearchRows(QList<Row> rows) : d_(std::make_shared<Data>())
{
    d_->rest = std::move(rows);
}

QuickSearchRows::QuickSearchRows(QString prefix, std::optional<QString> header, TrackPicks picks)
    : d_(std::make_shared<Data>())
{
    d_->prefix = std::move(prefix);
    d_->header = std::move(header);
    d_->run = std::move(picks);
}

QuickSearchRows::Data& QuickSearchRows::writable()
{
    // A block shared with other copies is cloned first, so an append never shows up in their
    // lists.
    if (!d_)
        d_ = std::make_shared<Data>();
    else if (d_.use_count() > 1)
        d_ = std::make_shared<Data>(*d_);
    return *d_;
}

void QuickSearchRows::append(Row row) { writable().rest.append(std::move(row)); }

void QuickSearchRows::append(const QList<Row>& rows)
{
    if (!rows.isEmpty())
        writable().rest.append(rows);
}

qsizetype QuickSearchRows::size() const { return d_ ? d_->run.size() + d_->rest.size() : 0; }

const QuickSearchRows::Row& QuickSearchRows::operator[](qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    const qsizetype run = d_->run.size();
    if (index >= run)
        return d_->rest.at(index - run);
    auto found = d_->made.find(index);
    if (found == d_->made.end()) {
        // Fills the cache from a const read; only the row at position 0 carries the header.
        found = d_->made
                    .emplace(index, Row::ofTrack(d_->run.keyAt(d_->prefix, index), d_->run[index],
                                                 index == 0 ? d_->header : std::nullopt))
                    .first;
    }
    return found->second;
}

QuickSearchRow::Kind QuickSearchRows::kindAt(qsizetype index) const
{
    // The index must lie inside the list, because a default-constructed list has no block to read.
    return index < d_->run.size() ? Row::Kind::track : d_->rest.at(index - d_->run.size()).kind;
}

const Track* QuickSearchRows::trackAt(qsizetype index) const
{
    if (index < d_->run.size())
        return &d_->run[index];
    const Row& row = d_->rest.at(index - d_->run.size());
    return row.kind == Row::Kind::track ? &row.track : nullptr;
}

QList<QuickSearchRow> QuickSearchRows::toList() const
{
    QList<Row> out;
    out.reserve(size());
    for (const Row& row : *this)
        out.append(row);
    return out;
}

} // namespace larkspin
