#include "ui/librarypage/KeyedListModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace larkspin;

namespace {

const QStringList roles{QStringLiteral("key"), QStringLiteral("title")};

// A row's title names its key and the list it came from, so a value shown
// under the wrong key or from the wrong list is seen.
QString title(const QString& key, int version) { return key + QStringLiteral(" v") + QString::number(version); }

QStringList keysOf(const char* spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A list handed over as keys and a maker, counting the rows it makes.
struct LazyList {
    QStringList keys;
    int version = 1;
    std::shared_ptr<int> made = std::make_shared<int>(0);

    void applyTo(KeyedListModel& model) const
    {
        model.setRows(keys, [keys = keys, version = version, made = made](qsizetype i) {
            ++*made;
            return KeyedListModel::Row{keys[i], title(keys[i], version)};
        });
    }
};

void applyEager(KeyedListModel& model, const QStringList& keys, int version)
{
    QList<KeyedListModel::Row> rows;
    for (const QString& key : keys) {
        rows.append({key, title(key, version)});
    }
    model.setRows(std::move(rows));
}

// What a view holds: it follows the model's signals, reading the rows they
// name, as a ListView's delegates do. Its copy must end equal to the model.
class ViewMirror {
public:
    explicit ViewMirror(KeyedListModel& model) : model_(model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { readAll(); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i) {
                shown.insert(i, read(i));
            }
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            shown.remove(first, last - first + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             ASSERT_EQ(first, last);
                             shown.move(first, to > first ? to - 1 : to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& from, const QModelIndex& to) {
            ++changes;
            for (int i = from.row(); i <= to.row(); ++i) {
                shown[i] = read(i);
            }
        });
        readAll();
    }

    QString read(int row) const { return model_.data(model_.index(row), Qt::UserRole + 1).toString(); }
    void readAll()
    {
        shown.clear();
        for (int i = 0; i < model_.count(); ++i) {
            shown.append(read(i));
        }
    }

    QStringList shown;
    int changes = 0;

private:
    KeyedListModel& model_;
};

QStringList titles(const KeyedListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.count(); ++i) {
        out << model.value(i, QStringLiteral("title")).toString();
    }
    return out;
}

QStringList titles(const QStringList& keys, int version)
{
    QStringList out;
    for (const QString& key : keys) {
        out << title(key, version);
    }
    return out;
}

// One update from `before` to `after`: the model and, when the old rows were
// seen, a view that followed its signals end with the new keys and values.
void checkUpdate(const char* before, const char* after, bool lazyBefore, bool lazyAfter, int version, bool seen)
{
    const std::string label = std::string(before) + " -> " + after + (lazyBefore ? " lazy" : " made") +
                              (lazyAfter ? "/lazy" : "/made") + " v" + std::to_string(version) +
                              (seen ? " seen" : " unseen");
    KeyedListModel model(roles);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    lazyBefore ? LazyList{keysOf(before), 1}.applyTo(model) : applyEager(model, keysOf(before), 1);
    std::optional<ViewMirror> view;
    if (seen) {
        view.emplace(model);
    }

    const QStringList next = keysOf(after);
    lazyAfter ? LazyList{next, version}.applyTo(model) : applyEager(model, next, version);

    ASSERT_EQ(model.count(), next.size()) << label;
    for (int i = 0; i < next.size(); ++i) {
        EXPECT_EQ(model.value(i, QStringLiteral("key")).toString(), next[i]) << label;
        EXPECT_EQ(model.indexOfKey(next[i]), next.indexOf(next[i])) << label;
    }
    EXPECT_EQ(titles(model), titles(next, version)) << label;
    if (view) {
        EXPECT_EQ(view->shown, titles(next, version)) << label;
    }
}

// Reads every row whenever rows come, go or move, as a view may while a new
// list is applied; lists each row that showed values not its own.
std::shared_ptr<QStringList> rowsShowingOtherValues(KeyedListModel& model)
{
    auto wrong = std::make_shared<QStringList>();
    const auto readEverything = [&model, wrong] {
        for (int i = 0; i < model.count(); ++i) {
            const QString key = model.value(i, QStringLiteral("key")).toString();
            const QString shown = model.value(i, QStringLiteral("title")).toString();
            if (!shown.startsWith(key + QLatin1Char(' '))) {
                *wrong << key + QStringLiteral(" showed ") + shown;
            }
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, readEverything);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, readEverything);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, readEverything);
    return wrong;
}

} // namespace

// Every way from one list to the next, whether each list came as made rows
// or as keys and a maker, with the same values and with changed ones, and
// whether the old rows were read.
TEST(KeyedListModel, EveryUpdateEndsWithTheNewRowsInTheModelAndTheView)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "a b c"},
        {"a b c", ""},
        {"a b c", "x y"},
        {"a b c d e", "a d e"},
        {"a b c d e", "a b c"},
        {"a b c", "a x y b c z"},
        {"a b c", "c a b"},
        {"a b c d", "d c b a"},
        {"a b c", "a a b"},
        {"a b c d e", "e x b a"},
    };
    for (const auto& c : cases) {
        for (const bool lazyBefore : {false, true}) {
            for (const bool lazyAfter : {false, true}) {
                for (const int version : {1, 2}) {
                    for (const bool seen : {false, true}) {
                        checkUpdate(c.before, c.after, lazyBefore, lazyAfter, version, seen);
                    }
                }
            }
        }
    }
}

TEST(KeyedListModel, ALazyListMakesOnlyTheRowsThatAreRead)
{
    QStringList keys;
    for (int i = 0; i < 5000; ++i) {
        keys << QStringLiteral("k%1").arg(i);
    }
    KeyedListModel model(roles);
    const LazyList list{keys, 1};
    list.applyTo(model);
    EXPECT_EQ(model.count(), 5000);
    EXPECT_EQ(model.indexOfKey(QStringLiteral("k4321")), 4321);
    EXPECT_EQ(model.value(4321, QStringLiteral("key")).toString(), QStringLiteral("k4321"));
    EXPECT_EQ(*list.made, 0) << "keys are known without making rows";

    EXPECT_EQ(model.data(model.index(7), Qt::UserRole + 1).toString(), QStringLiteral("k7 v1"));
    EXPECT_EQ(model.value(7, QStringLiteral("title")).toString(), QStringLiteral("k7 v1"));
    EXPECT_EQ(*list.made, 1) << "a row is made once";
}

// A row nobody read has no one to tell; a row that was read is compared with
// its new values, and a change is signalled only when there is one.
TEST(KeyedListModel, ANewListSignalsChangesOnlyForRowsThatWereRead)
{
    const struct {
        int nextVersion;
        bool readBefore;
        int changes;
        int madeByNext;
    } cases[] = {
        {2, false, 0, 0},
        {2, true, 1, 1},
        {1, true, 0, 1},
    };
    for (const auto& c : cases) {
        KeyedListModel model(roles);
        LazyList{keysOf("a b c"), 1}.applyTo(model);
        if (c.readBefore) {
            EXPECT_EQ(model.value(1, QStringLiteral("title")).toString(), QStringLiteral("b v1"));
        }
        int changes = 0;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });

        const LazyList next{keysOf("a b c"), c.nextVersion};
        next.applyTo(model);
        EXPECT_EQ(changes, c.changes) << c.nextVersion << c.readBefore;
        EXPECT_EQ(*next.made, c.madeByNext) << c.nextVersion << c.readBefore;
        EXPECT_EQ(titles(model), titles(keysOf("a b c"), c.nextVersion));
    }
}

// While a new list is applied, rows of the old one still sit beside new
// ones; a view reading any row then gets that row's own values, and ends
// with the new ones.
TEST(KeyedListModel, ARowReadWhileANewListIsAppliedShowsItsOwnValues)
{
    KeyedListModel model(roles);
    LazyList{keysOf("a b c d"), 1}.applyTo(model);
    const std::shared_ptr<QStringList> wrong = rowsShowingOtherValues(model);

    LazyList{keysOf("x d a c"), 2}.applyTo(model);
    EXPECT_EQ(*wrong, QStringList());
    EXPECT_EQ(titles(model), titles(keysOf("x d a c"), 2));
}

namespace {

// Keyed rows followed by a run of picked songs, as a search pane hands them
// over; each song's id is its letter. The songs are picked from one shared
// list, as a store's searches pick them, or each run has a list of its own.
struct ListWithRun {
    QStringList keys;
    QStringList hits;
    int version = 1;
    bool sharedList = false;
    std::shared_ptr<int> made = std::make_shared<int>(0);

    static QList<Track> tracksOf(const QStringList& ids)
    {
        QList<Track> tracks;
        for (const QString& id : ids) {
            Track t;
            t.id = id;
            tracks.append(t);
        }
        return tracks;
    }

    TrackPicks picks() const
    {
        static const QStringList letters = keysOf("a b c d e f g h i j k l m n o p q r s t u v w x y z");
        static const QList<Track> shared = tracksOf(letters);
        if (!sharedList) {
            return TrackPicks::all(tracksOf(hits));
        }
        TrackPicks out{shared, {}};
        for (const QString& id : hits) {
            out.positions.append(letters.indexOf(id));
        }
        return out;
    }

    // Every key the model should end with, in order.
    QStringList allKeys() const
    {
        QStringList out = keys;
        for (int i = 0; i < hits.size(); ++i) {
            out << QStringLiteral("hit-%1-").arg(i) + hits[i];
        }
        return out;
    }

    void applyTo(KeyedListModel& model) const
    {
        KeyedListModel::Run run{QStringLiteral("hit-"), picks(), {}};
        run.make = [picks = run.picks, version = version, made = made](qsizetype i) {
            ++*made;
            const QString key = picks.keyAt(QStringLiteral("hit-"), i);
            return KeyedListModel::Row{key, title(key, version)};
        };
        model.setRows(
            keys,
            [keys = keys, version = version, made = made](qsizetype i) {
                ++*made;
                return KeyedListModel::Row{keys[i], title(keys[i], version)};
            },
            std::move(run));
    }
};

} // namespace

// A search narrowing, widening or replacing its hits: the model and a view
// that followed its signals end with the new rows, a row whose song changed
// is removed (its delegate is not handed another song) while the others
// stay, every row read while the run changes shows its own values, and rows
// nobody read are never made.
TEST(KeyedListModel, ARunOfHitsEndsWithTheNewRowsWithoutMakingUnreadOnes)
{
    const struct {
        const char* keysBefore;
        const char* hitsBefore;
        const char* keysAfter;
        const char* hitsAfter;
        const char* removed; // "*" for a reset
    } cases[] = {
        {"", "", "label", "a b c", "*"},
        {"label", "a b c", "label", "a b c", ""},
        {"label", "a b c d", "label", "a c d", "hit-1-b hit-2-c hit-3-d"},
        {"label", "a b c d e", "label", "a x c y e", "hit-1-b hit-3-d"},
        {"x", "a b", "y", "a b c", "x"},
        {"x y", "a b c", "", "", "*"},
        {"", "a b c", "", "d e", "*"},
        {"x", "a b c", "y", "b c", "*"},
        {"button label", "a b c", "button", "a b c d e", "label"},
    };
    for (const auto& c : cases) {
        for (const int version : {1, 2}) {
            for (const bool seen : {false, true}) {
                for (const bool shared : {false, true}) {
                    const std::string label = std::string(c.keysBefore) + "|" + c.hitsBefore + " -> " + c.keysAfter +
                                              "|" + c.hitsAfter + " v" + std::to_string(version) +
                                              (seen ? " seen" : " unseen") + (shared ? " shared" : " own lists");
                    KeyedListModel model(roles);
                    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
                    ListWithRun{keysOf(c.keysBefore), keysOf(c.hitsBefore), 1, shared}.applyTo(model);
                    std::optional<ViewMirror> view;
                    std::shared_ptr<QStringList> wrong = std::make_shared<QStringList>();
                    QStringList removed;
                    if (seen) {
                        view.emplace(model);
                        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                                         [&](const QModelIndex&, int first, int last) {
                                             for (int i = first; i <= last; ++i) {
                                                 removed << model.value(i, QStringLiteral("key")).toString();
                                             }
                                         });
                        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset,
                                         [&] { removed << QStringLiteral("*"); });
                        wrong = rowsShowingOtherValues(model);
                    }

                    const ListWithRun next{keysOf(c.keysAfter), keysOf(c.hitsAfter), version, shared};
                    next.applyTo(model);
                    const QStringList expected = next.allKeys();
                    if (!seen) {
                        EXPECT_EQ(*next.made, 0) << label;
                    }
                    ASSERT_EQ(model.count(), expected.size()) << label;
                    for (int i = 0; i < expected.size(); ++i) {
                        EXPECT_EQ(model.value(i, QStringLiteral("key")).toString(), expected[i]) << label;
                        EXPECT_EQ(model.indexOfKey(expected[i]), i) << label;
                    }
                    EXPECT_EQ(model.indexOfKey(QStringLiteral("hit-0-zz")), -1) << label;
                    EXPECT_EQ(titles(model), titles(expected, version)) << label;
                    if (view) {
                        EXPECT_EQ(view->shown, titles(expected, version)) << label;
                        EXPECT_EQ(*wrong, QStringList()) << label;
                        removed.sort();
                        EXPECT_EQ(removed, keysOf(c.removed)) << label;
                        if (version == 1) {
                            EXPECT_EQ(view->changes, 0) << label << ": only a removed row may show another song";
                        }
                    }
                }
            }
        }
    }
}

// A keystroke that keeps every hit where it was changes nothing on screen:
// no row moves, and only a read row whose values changed is signalled.
TEST(KeyedListModel, AKeptRunSignalsOnlyReadRowsThatChanged)
{
    QStringList many;
    for (int i = 0; i < 20000; ++i) {
        many << QStringLiteral("s%1").arg(i);
    }
    for (const int nextVersion : {1, 2}) {
        KeyedListModel model(roles);
        ListWithRun{{}, many, 1}.applyTo(model);
        EXPECT_EQ(model.value(3, QStringLiteral("title")).toString(), QStringLiteral("hit-3-s3 v1"));
        int structural = 0;
        int changes = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++structural; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++structural; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++structural; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
            ++changes;
            EXPECT_EQ(from.row(), 3);
        });
        const ListWithRun next{{}, many, nextVersion};
        next.applyTo(model);
        EXPECT_EQ(structural, 0) << nextVersion;
        EXPECT_EQ(changes, nextVersion == 1 ? 0 : 1);
        EXPECT_EQ(*next.made, 1) << "only the read row is made again, to compare";
    }
}
