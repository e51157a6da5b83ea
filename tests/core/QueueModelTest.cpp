#include "core/HostQueueProvider.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "core/QueueSnapshotPolicy.h"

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

class ScriptedProvider : public HostQueueProvider {
public:
    explicit ScriptedProvider(std::optional<QueueSnapshot> answer) : m_answer(std::move(answer)) {}
    std::optional<QueueSnapshot> hostSnapshot() override
    {
        ++calls;
        return m_answer;
    }
    int calls = 0;

private:
    std::optional<QueueSnapshot> m_answer;
};

TEST(QueueItem, IdentifierIsPlainConcatenation)
{
    struct Case {
        QueueItem item;
        QString id;
    };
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

    Track decomposed = track(QString::fromUtf8("e\u0301"));
    const QueueItem a(track(QString::fromUtf8("\u00e9")), PlaybackSource::spotify, 3);
    const QueueItem b(decomposed, PlaybackSource::spotify, 3);
    const QueueItem otherSource(decomposed, PlaybackSource::music, 3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 5), qHash(b, 5));
    EXPECT_NE(a, otherSource);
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

TEST(QueueSnapshotPolicy, ReflectedSnapshotUsesOnlyAMatchingHostAnswer)
{
    const QueueCapabilities none{};
    const QueueCapabilities jumpOnly{true, false, false, false, false};
    const QueueCapabilities all{true, true, true, true, true};
    const auto spotifyItems = itemsOf(PlaybackSource::spotify, {QStringLiteral("a"), QStringLiteral("b")});

    const QueueSnapshot matching(PlaybackSource::spotify, QueueTier::owned, spotifyItems, 1,
                                 QueueLimitation::autoplayOff, all, QStringLiteral("Host list"));
    const QueueSnapshot matchingEmpty(PlaybackSource::spotify, QueueTier::owned, {}, std::nullopt,
                                      QueueLimitation::hostOwned, all, QStringLiteral("Empty"));
    const QueueSnapshot otherSource(PlaybackSource::music, QueueTier::owned,
                                    itemsOf(PlaybackSource::music, {QStringLiteral("m")}), 0,
                                    QueueLimitation::none, all, QStringLiteral("Other"));

    struct Case {
        const char* name;
        std::optional<std::optional<QueueSnapshot>> provider; // outer: is a provider registered
        qsizetype items;
        std::optional<qint64> current;
        QueueLimitation limitation;
        QueueCapabilities capabilities;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"no provider", std::nullopt, 0, std::nullopt, QueueLimitation::spotifyOwnsQueue, none, std::nullopt},
        {"provider answers none", std::optional<QueueSnapshot>(), 0, std::nullopt,
         QueueLimitation::spotifyOwnsQueue, none, std::nullopt},
        {"provider answers another source", otherSource, 0, std::nullopt,
         QueueLimitation::spotifyOwnsQueue, none, std::nullopt},
        {"provider answers with entries", matching, 2, 1, QueueLimitation::autoplayOff, jumpOnly,
         QStringLiteral("Host list")},
        {"provider answers empty", matchingEmpty, 0, std::nullopt, QueueLimitation::hostOwned, none,
         QStringLiteral("Empty")},
    };
    for (const auto& c : cases) {
        std::optional<ScriptedProvider> provider;
        if (c.provider) {
            provider.emplace(*c.provider);
        }
        const QueueSnapshot s = QueueSnapshotPolicy::reflectedSnapshot(
            PlaybackSource::spotify, QueueLimitation::spotifyOwnsQueue, provider ? &*provider : nullptr);
        EXPECT_EQ(s.source(), PlaybackSource::spotify) << c.name;
        EXPECT_EQ(s.tier(), QueueTier::hostReflected) << c.name;
        EXPECT_EQ(s.items().size(), c.items) << c.name;
        EXPECT_EQ(s.currentIndex(), c.current) << c.name;
        EXPECT_EQ(s.limitation(), c.limitation) << c.name;
        EXPECT_EQ(s.capabilities(), c.capabilities) << c.name;
        EXPECT_EQ(s.title(), c.title) << c.name;
        if (provider) {
            EXPECT_EQ(provider->calls, 1) << c.name;
        }
    }
}

} // namespace
} // namespace larkspin
