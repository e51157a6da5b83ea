/*
 * Pins down how a reflected snapshot is derived from what a host provider answers. An answer for
 * the requested source lends its items, current index, limitation and title. A missing provider,
 * an empty answer or one for a different source gives an empty queue with the limitation the
 * caller passed in. The tier comes out as hostReflected in each case, whatever the host claimed.
 * One table drives a single policy call, fed by a provider that returns a fixed answer and counts
 * its calls.
 */
#include "core/HostQueueProvider.h"
#include "core/QueueItem.h"
#include "core/QueueSnapshot.h"
#include "library/QueueSnapshotPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

QList<QueueItem> hostQueueItems(PlaybackSource source, const QStringList& ids)
{
    QList<QueueItem> items;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        Track t;
        t.id = ids[i];
        t.title = QStringLiteral("T");
        items.append(QueueItem(t, source, i));
    }
    return items;
}

class ScriptedHostQueue : public HostQueueProvider {
public:
    explicit ScriptedHostQueue(std::optional<QueueSnapshot> answer) : m_answer(std::move(answer)) {}
    std::optional<QueueSnapshot> hostSnapshot() override
    {
        ++calls;
        return m_answer;
    }
    int calls = 0;

private:
    std::optional<QueueSnapshot> m_answer;
};

TEST(QueueSnapshotPolicy, ReflectedSnapshotUsesOnlyAMatchingHostAnswer)
{
    const QueueCapabilities none{};
    // Jumping is the most a reflected queue may offer, so this is what remains of a host's full
    // set when there are entries; with no entries even that is dropped.
    const QueueCapabilities jumpOnly{true, false, false, false, false};
    const QueueCapabilities all{true, true, true, true, true};
    const auto spotifyItems = hostQueueItems(PlaybackSource::spotify, {QStringLiteral("a"), QStringLiteral("b")});

    // Claims the owned tier and full capabilities on purpose: a policy that merely passed the
    // host's snapshot through would fail the tier and capability checks.
    const QueueSnapshot matching(PlaybackSource::spotify, QueueTier::owned, spotifyItems, 1,
                                 QueueLimitation::autoplayOff, all, QStringLiteral("Host list"));
    const QueueSnapshot matchingEmpty(PlaybackSource::spotify, QueueTier::owned, {}, std::nullopt,
                                      QueueLimitation::hostOwned, all, QStringLiteral("Empty"));
    const QueueSnapshot otherSource(PlaybackSource::music, QueueTier::owned,
                                    hostQueueItems(PlaybackSource::music, {QStringLiteral("m")}), 0,
                                    QueueLimitation::none, all, QStringLiteral("Other"));

    struct Case {
        const char* name;
        // Engaged outside but empty inside means a provider that was asked and had nothing to
        // report.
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
        // Stays empty for the case without a provider, so the policy is then handed a null
        // pointer.
        std::optional<ScriptedHostQueue> provider;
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
            // One call per snapshot, even when the answer is then discarded for naming another
            // source.
            EXPECT_EQ(provider->calls, 1) << c.name;
        }
    }
}

} // namespace
} // namespace larkspin
