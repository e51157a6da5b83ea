/*
 * Turns quick search rows into the texts a list view binds to. setRows swaps in a list together
 * with its query and key hint inside a model reset; data then answers role by role through
 * displayAt, which has display build a row's texts on first request and keeps them in a hash keyed
 * by row number. The kept texts depend on the rows, the query and the hint alike, so the three are
 * replaced together and the hash is emptied with them.
 */
#include "search/QuickSearchRowsModel.h"

#include "titles/TitleCleaner.h"
#include "search/QuickSearchSourceMarkPolicy.h"
#include "search/QuickSearchYouTubePolicy.h"

namespace larkspin {

namespace {

QString markName(QuickSearchSourceMarkPolicy::Source source) { return QuickSearchSourceMarkPolicy::toString(source); }

} // namespace

// Starts from empty strings and fills only the fields the row's kind uses, so a role that does not
// apply answers "" instead of an invalid value. Being static, it sees nothing of the model:
// whatever a text depends on has to come in as an argument.
QuickSearchRowsModel::Display QuickSearchRowsModel::display(const QuickSearchRow& row, const QString& query,
                                                           const QString& appleMusicKeyHint)
{
    using Kind = QuickSearchRow::Kind;
    using Step = QuickSearchNextStepPolicy::Step;
    using Target = RecognitionPolicy::Target;
    Display d;
    d.id = row.id;
    d.header = row.header.value_or(QString());
    switch (row.kind) {
    case Kind::track:
        d.kind = QStringLiteral("track");
        // The emptiness test looks at the raw title, before cleaning.
        d.title = TitleCleaner::clean(row.track.title.isEmpty() ? QStringLiteral("Untitled") : row.track.title);
        d.subtitle = row.track.artist;
        d.cover = row.track.artworkURL.isEmpty() ? row.track.thumbnailURL : row.track.artworkURL;
        break;
    case Kind::target:
        d.kind = QStringLiteral("target");
        d.mark = RecognitionPolicy::toString(row.target);
        switch (row.target) {
        case Target::youtube:
            d.title = QStringLiteral("Play on YouTube");
            break;
        case Target::appleMusic:
            d.title = QStringLiteral("Play on Apple Music");
            break;
        case Target::spotify:
            d.title = QStringLiteral("Play on Spotify");
            break;
        // The two library targets share one title; only the mark set before this switch can tell
        // them apart.
        case Target::subsonic:
        case Target::localFiles:
            d.title = QStringLiteral("Search your library");
            break;
        }
        break;
    // The title stays empty: the view model's webSearchRowTitle depends on the browser, which is
    // not passed in here.
    case Kind::youtubeWebFallback:
        d.kind = QStringLiteral("webFallback");
        d.subtitle = QuickSearchYouTubePolicy::refusalSentence(row.refusal);
        d.accessory = QStringLiteral("arrow.up.right");
        break;
    case Kind::nextStep:
        d.kind = QStringLiteral("nextStep");
        d.title = QuickSearchNextStepPolicy::title(row.step, query);
        switch (row.step) {
        case Step::searchSpotifyApp:
            d.mark = markName(QuickSearchSourceMarkPolicy::Source::spotify);
            d.subtitle = QStringLiteral("Opens the search in the Spotify app");
            d.accessory = QStringLiteral("arrow.up.right");
            break;
        case Step::connectSpotify:
            d.symbol = QStringLiteral("gearshape");
            d.subtitle = QStringLiteral("Settings, Spotify. Needs Spotify Premium.");
            break;
        case Step::searchAppleMusicInstead:
            d.mark = markName(QuickSearchSourceMarkPolicy::Source::appleMusic);
            d.subtitle = QStringLiteral("Apple Music is connected");
            // Empty when the Music app is not offered, as it then has no number; the tile then has
            // no accessory.
            d.accessory = appleMusicKeyHint;
            break;
        case Step::signInYouTube:
            d.symbol = QStringLiteral("person");
            d.subtitle = QStringLiteral("Settings, YouTube. Opens Google’s sign-in.");
            break;
        }
        break;
    case Kind::youtubeHint:
        d.kind = QStringLiteral("hint");
        d.symbol = QStringLiteral("magnifyingglass");
        break;
    }
    return d;
}

void QuickSearchRowsModel::setRows(const QuickSearchRows& rows, const QString& query, const QString& appleMusicKeyHint)
{
    beginResetModel();
    rows_ = rows;
    query_ = query;
    appleMusicKeyHint_ = appleMusicKeyHint;
    // Cleared before endResetModel, because views ask for data again as soon as the reset ends and
    // would otherwise be given texts of the previous rows under the same row numbers.
    displays_.clear();
    endResetModel();
}

// Checks no range, so the caller must pass a row that exists, as data does. Use the reference
// before the next call: inserting another row's texts can move the entries of the hash.
const QuickSearchRowsModel::Display& QuickSearchRowsModel::displayAt(qsizetype row) const
{
    auto found = displays_.find(row);
    if (found == displays_.end())
        found = displays_.insert(row, display(rows_[row], query_, appleMusicKeyHint_));
    return *found;
}

int QuickSearchRowsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant QuickSearchRowsModel::data(const QModelIndex& index, int role) const
{
    // Tested against the current rows, so an index kept from a longer list gets an empty value
    // instead of reading past the end.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return {};
    const Display& d = displayAt(index.row());
    switch (role) {
    case RowIdRole:
        return d.id;
    case KindRole:
        return d.kind;
    case HeaderRole:
        return d.header;
    case TitleRole:
        return d.title;
    case SubtitleRole:
        return d.subtitle;
    case CoverRole:
        return d.cover;
    case MarkRole:
        return d.mark;
    case SymbolRole:
        return d.symbol;
    case AccessoryRole:
        return d.accessory;
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickSearchRowsModel::roleNames() const
{
    // QML delegates reach the roles by these names, so renaming one breaks its bindings without a
    // compile error.
    return {{RowIdRole, "rowId"},     {KindRole, "kind"},       {HeaderRole, "header"},
            {TitleRole, "title"},     {SubtitleRole, "subtitle"}, {CoverRole, "cover"},
            {MarkRole, "mark"},       {SymbolRole, "symbol"},   {AccessoryRole, "accessory"}};
}

} // namespace larkspin
