/*
 * Checks how a saved track order is applied to a playlist, how the order file is decoded, and how
 * the store keeps orders across restarts. The first two tests call the policy functions with
 * tables of cases and touch no disk. The last one writes through one store, waits for its writes,
 * and reads the same folder through another, because a new store sees only what has reached the
 * file. It then plants unreadable files and checks that they are set aside and that saving still
 * works.
 */
#include "library/PlaylistOrderStore.h"

#include "core/async/ManualClock.h"
#include "tests/support/HostileFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The number in a title is the track's place in the given list, from 1: A, B, A becomes A-1, B-2,
// A-3. fetchedAt gets a value of its own so that tests can see it carried over.
Playlist listOf(std::initializer_list<const char*> ids)
{
    Playlist p;
    p.id = "PL";
    p.title = "T";
    p.fetchedAt = 3;
    int n = 0;
    for (const char* id : ids) {
        Track t;
        t.id = QString::fromLatin1(id);
        t.title = QStringLiteral("%1-%2").arg(t.id).arg(++n); // tells tracks that share an id apart
        p.items.append(t);
    }
    return p;
}

QStringList titles(const Playlist& p)
{
    QStringList out;
    for (const Track& t : p.items) {
        out << t.title;
    }
    return out;
}

TEST(PlaylistOrderPolicyTest, TheSavedOrderLeadsAndNewTracksFollow)
{
    // With the order B, X, A and the tracks A, B, C, the result is B-2, A-1, C-3: X matches
    // nothing and is skipped, and C, absent from the order, goes to the end.
    struct Case {
        const char* name;
        QStringList order;
        Playlist playlist;
        QStringList expected;
    } cases[] = {
        {"no order", {}, listOf({"A", "B"}), {"A-1", "B-2"}},
        {"moved", {"B", "A"}, listOf({"A", "B", "C"}), {"B-2", "A-1", "C-3"}},
        {"a track that left", {"B", "X", "A"}, listOf({"A", "B", "C"}), {"B-2", "A-1", "C-3"}},
        {"a repeated id keeps its first place", {"A", "B", "A"}, listOf({"B", "A"}), {"A-2", "B-1"}},
        {"tracks sharing an id stay together", {"B", "A"}, listOf({"A", "B", "A"}), {"B-2", "A-1", "A-3"}},
        {"nothing in common", {"X", "Y"}, listOf({"A", "B"}), {"A-1", "B-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Playlist out = PlaylistOrderPolicy::apply(c.playlist, c.order);
        EXPECT_EQ(titles(out), c.expected);
        EXPECT_EQ(out.id, c.playlist.id);
        EXPECT_EQ(out.fetchedAt, c.playlist.fetchedAt);
    }
}

// The file is ours, but it is read as a whole or not at all: one value of
// another kind, a null among them, refuses every order in it.
TEST(PlaylistOrderPolicyTest, DecodesOnlyAnObjectOfArraysOfTexts)
{
    using Orders = QHash<QString, QStringList>;
    // No value means the bytes were refused. "{}" is accepted and gives an empty set of orders, so
    // the two outcomes stay distinct.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<Orders> orders;
    } cases[] = {
        {"two orders", R"({"yt:a":["1","2"],"music:b":[]})", Orders{{"yt:a", {"1", "2"}}, {"music:b", {}}}},
        {"no orders", "{}", Orders{}},
        {"not JSON", "yt:a=1,2", std::nullopt},
        {"an array at the top", R"([["1"]])", std::nullopt},
        {"an order that is text", R"({"yt:a":["1"],"yt:b":"2"})", std::nullopt},
        {"an order that is null", R"({"yt:a":["1"],"yt:b":null})", std::nullopt},
        {"an id that is a number", R"({"yt:a":["1",2]})", std::nullopt},
        {"an id that is null", R"({"yt:a":["1",null]})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaylistOrderPolicy::decode(c.bytes), c.orders) << c.name;
    }
}

TEST(PlaylistOrderStoreTest, OrdersSurviveARestartAndABadFileIsKeptAside)
{
    QTemporaryDir support;
    ManualClock clock;
    QStringList logs;
    const auto log = [&](const QString& message, const QString&) { logs << message; };
    {
        PlaylistOrderStore store(support.path(), clock, log);
        store.setOrder({"A"}, "yt:PL");
        // Replaces the order saved just before under the same key; only C, B should come back.
        store.setOrder({"C", "B"}, "yt:PL");
        store.setOrder({}, "music:M");
        // The next store reads the file when it is built, so the writes have to be finished by
        // then.
        store.waitForWrites();
    }
    PlaylistOrderStore again(support.path(), clock, log);
    EXPECT_EQ(titles(again.apply(listOf({"A", "B", "C"}), "yt:PL")), (QStringList{"C-3", "B-2", "A-1"}));
    // An empty order leaves the tracks as they were fetched.
    EXPECT_EQ(titles(again.apply(listOf({"A", "B"}), "music:M")), (QStringList{"A-1", "B-2"}));
    EXPECT_TRUE(logs.isEmpty());

    // One value that is not a list of texts: the saved orders are kept aside, not overwritten.
    const QString file = again.filePath();
    for (const QByteArray& bad : {QByteArray(R"({"yt:PL":["A"],"yt:Q":5})"), QByteArray(R"({"yt:PL":[1]})"),
                                  QByteArray("[]")}) {
        SCOPED_TRACE(bad.toStdString());
        QFile::remove(file);
        // Clears what the previous round set aside, so that the count below is exactly this
        // round's one file. keptAside() gives names without their folder, hence the path built
        // here.
        for (const QString& aside : test::keptAside(file)) {
            QFile::remove(QFileInfo(file).dir().filePath(aside));
        }
        ASSERT_TRUE(test::writeBytes(file, bad));
        PlaylistOrderStore store(support.path(), clock, log);
        EXPECT_EQ(test::keptAside(file).size(), 1);
        EXPECT_EQ(titles(store.apply(listOf({"A", "B"}), "yt:PL")), (QStringList{"A-1", "B-2"}));
        store.setOrder({"B"}, "yt:N");
        store.waitForWrites();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Only the new key is in the file: nothing from the refused contents is carried over, not
        // even an order that was well formed.
        EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).object().keys(), QStringList{"yt:N"});
    }
    // One line for each of the three bad files, and none for the saves that followed.
    EXPECT_EQ(logs.size(), 3);
}

} // namespace
} // namespace larkspin
