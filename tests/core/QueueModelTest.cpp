/*
 * Checks that a queue item is identified by its source, position and track id together, and that a
 * snapshot holds a current index only when it points into its items. The helpers build the tracks
 * and items for the cases. The expected ids are spelled out as literals, so a change of the id
 * format fails here.
 */
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"

#include <QSet>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

Track track(const QString& id)
{
    Track t;
    t.id = id;
    t.title = QStringLiteral("T");
    return t;
}

QList<QueueItem> itemsOf(PlaybackSource source, const QStringList& ids)
{
    QList<QueueItem> items;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        items.append(QueueItem(track(ids[i]), source, i));
    }
    return items;
}

TEST(QueueItem, IdentifierIsPlainConcatenation)
{
    struct Case {
        QueueItem item;
        QString id;
    };
    // The parts are joined as source|position|track id without escaping: the id a|b gives
    // local_files|0|a|b, and an empty id leaves a trailing bar. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so a position that went through one would come out changed.
    const Case cases[] = {
        {QueueItem(track(QStringLiteral("s42")), PlaybackSource::subsonic, 2), QStringLiteral("subsonic|2|s42")},
        {QueueItem(track(QStringLiteral("a|b")), PlaybackSource::localFiles, 0), QStringLiteral("local_files|0|a|b")},
        {QueueItem(track(QString()), PlaybackSource::youtube, -7), QStringLiteral("youtube|-7|")},
        {QueueItem(track(QStringLiteral("x")), PlaybackSource::music, 9007199254740993),
         QStringLiteral("music|9007199254740993|x")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.id(), c.id);
    }
}

TEST(QueueItem, SameTrackAtTwoPositionsIsTwoItems)
{
    const QueueItem first(track(QStringLiteral("v")), PlaybackSource::youtube, 0);
    const QueueItem second(track(QStringLiteral("v")), PlaybackSource::youtube, 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.id(), QStringLiteral("youtube|0|v"));
    EXPECT_EQ(second.id(), QStringLiteral("youtube|1|v"));

    // The same accented letter as two code points and as one; the items must compare and hash
    // alike, while another source still makes another item.
    Track decomposed = track(QString::fromUtf8("e\u0301"));
    const QueueItem a(track(QString::fromUtf8("\u00e9")), PlaybackSource::spotify, 3);
    const QueueItem b(decomposed, PlaybackSource::spotify, 3);
    const QueueItem otherSource(decomposed, PlaybackSource::music, 3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    EXPECT_NE(a, otherSource);
    // Five go in; a and b collapse into one, which leaves 4.
    EXPECT_EQ((QSet<QueueItem>{first, second, a, b, otherSource}).size(), 4);
}

TEST(QueueSnapshot, CurrentIndexOutsideTheItemsIsDropped)
{
    const auto items = itemsOf(PlaybackSource::subsonic, {QStringLiteral("a"), QStringLiteral("b")});
    struct Case {
        QList<QueueItem> items;
        std::optional<qint64> given;
        std::optional<qint64> kept;
    };
    // Two items allow the indexes 0 and 1. 2 is one past the end, and without items even 0 is
    // outside.
    const Case cases[] = {
        {items, 1, 1}, {items, 0, 0}, {items, 2, std::nullopt}, {items, -1, std::nullopt},
        {{}, 0, std::nullopt}, {items, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QueueSnapshot snapshot(PlaybackSource::subsonic, QueueTier::owned, c.items, c.given,
                                     QueueLimitation::none, QueueCapabilities{}, std::nullopt);
        EXPECT_EQ(snapshot.currentIndex(), c.kept) << (c.given ? *c.given : -99);
    }
}

} // namespace
} // namespace larkspin
