/*
 * Tests the plan for putting shown actions back to their default chords: which ones may move, and
 * which are refused because another action keeps the chord they need. The policy is a template, so
 * strings stand in for actions and integers for chords, and two lambdas supply the current and the
 * default chord.
 */
#include "shortcuts/ShortcutRecordingPolicy.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QString>

using namespace larkspin;

namespace {

// Actions are letters, chords are numbers: the default of action X is the
// number in `defaults`, its chord now the one in `now` (absent: switched off).
struct RestoreCase {
    const char* name;
    // The actions to restore, in the order they are asked for; repeats are allowed.
    QList<QString> shown;
    QMap<QString, int> now;
    QList<QString> moving;
    // Maps each refused action to the one that blocks it.
    QMap<QString, QString> refused;
};

const QList<QString> all{"a", "b", "c", "d"};
const QMap<QString, int> defaults{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};

} // namespace

TEST(ShortcutRecordingPolicyTest, RestorePlanMovesWhatNoKeeperBlocks)
{
    // In the swap row a wants 1, held by b, and b wants 2, held by a. Both are moving, so neither
    // blocks the other.
    const RestoreCase cases[] = {
        {"nothing shown", {}, {{"a", 9}}, {}, {}},
        {"everything at its default already", {"a", "b"}, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}, {"a", "b"}, {}},
        {"two shown actions holding each other's defaults swap back",
         {"a", "b"}, {{"a", 2}, {"b", 1}, {"c", 3}, {"d", 4}}, {"a", "b"}, {}},
        {"a hidden action holding a shown action's default blocks it",
         {"a"}, {{"a", 7}, {"b", 2}, {"c", 1}, {"d", 4}}, {}, {{"a", "c"}}},
        {"a switched-off action blocks nobody",
         {"a"}, {{"a", 7}, {"b", 2}, {"d", 4}}, {"a"}, {}},
        {"repeats are asked for once", {"a", "a", "b"}, {{"a", 9}, {"b", 8}}, {"a", "b"}, {}},
        // c keeps 1, so a is refused and keeps 2, which then blocks b.
        {"a refused action keeps its chord and blocks the next one",
         {"a", "b"}, {{"a", 2}, {"b", 9}, {"c", 1}, {"d", 4}}, {}, {{"a", "c"}, {"b", "a"}}},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = ShortcutRecordingPolicy::restorePlan<QString, int>(
            c.shown, all,
            [&c](QString a) -> std::optional<int> {
                // Absence must be reported as no chord, because value() would return 0 for a
                // missing key and that would pass for a real chord.
                if (!c.now.contains(a)) {
                    return std::nullopt;
                }
                return c.now.value(a);
            },
            [](QString a) { return defaults.value(a); });
        EXPECT_EQ(plan.moving, c.moving);
        QMap<QString, QString> refused;
        for (auto it = plan.refused.cbegin(); it != plan.refused.cend(); ++it) {
            refused.insert(it.key(), it.value());
        }
        EXPECT_EQ(refused, c.refused);
    }
}
