/*
 * Checks how a process status line becomes an entry of pid, name and state, and how that entry
 * decides whether a remembered process still lives. The second test hands the result of parse()
 * straight to isAlive(), so an unparsable line must count as not alive.
 */
#include "sources/spotify/ProcStatPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(ProcStatPolicy, ReadsNameFromFirstOpenToLastCloseAndTheStateAfterIt)
{
    struct Case {
        const char* line;
        std::optional<ProcStatPolicy::Entry> expected;
    };
    using E = ProcStatPolicy::Entry;
    // A name may itself hold brackets: in "8 (a) b) Z" it runs to the last one and is "a) b". The
    // state must be one letter, set off by a space.
    const Case cases[] = {
        {"4242 (Spotify) S 1 4242 4242 0 -1", E{4242, QStringLiteral("Spotify"), 'S'}},
        {"7 (my (odd) name) R 1", E{7, QStringLiteral("my (odd) name"), 'R'}},
        {"8 (a) b) Z", E{8, QStringLiteral("a) b"), 'Z'}},
        {"9 ( spaced  ) S\n", E{9, QStringLiteral(" spaced  "), 'S'}},
        {"10 () S 1", E{10, QString(), 'S'}},
        {"", std::nullopt},
        {"(Spotify) S 1", std::nullopt},
        {"x (Spotify) S 1", std::nullopt},
        {"-3 (Spotify) S 1", std::nullopt},
        {"11 (Spotify S 1", std::nullopt},
        {"12 (Spotify)", std::nullopt},
        {"13 (Spotify) ", std::nullopt},
        {"14 (Spotify)S 1", std::nullopt},
        {"15 (Spotify) 5 1", std::nullopt},
        {"16 (Spotify) SS 1", std::nullopt},
        {"17 )Spotify( S 1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcStatPolicy::parse(QByteArray(c.line)), c.expected) << c.line;
    }
}

TEST(ProcStatPolicy, AliveOnlyForTheSamePidAndNameAndNotEnded)
{
    struct Case {
        const char* line;
        qint64 pid;
        bool alive;
    };
    // Z and X are the kernel's states for a zombie and a dead process. The name must match in
    // full, since a pid can be reused.
    const Case cases[] = {
        {"42 (Spotify) S 1", 42, true},
        {"42 (Spotify) R 1", 42, true},
        {"42 (Spotify) D 1", 42, true},
        {"42 (Spotify) Z 1", 42, false},
        {"42 (Spotify) X 1", 42, false},
        {"42 (spotify) S 1", 42, false},
        {"42 (Spotify Helper) S 1", 42, false},
        {"43 (Spotify) S 1", 42, false},
        {"42 (Spotify) S 1", 0, false},
        {"garbage", 42, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcStatPolicy::isAlive(ProcStatPolicy::parse(QByteArray(c.line)), c.pid, QStringLiteral("Spotify")),
                  c.alive)
            << c.line;
    }
}

} // namespace
} // namespace larkspin
