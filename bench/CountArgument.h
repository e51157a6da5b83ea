#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// The one optional whole-number argument of a measuring program (presses,
// seconds): its default when absent; none, after saying what is wrong on
// stderr, when there are more arguments or it is not a whole number above 0.
inline std::optional<int> countArgument(int argc, char** argv, const char* program, const char* what, int fallback)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [%s]\n", program, what);
        return std::nullopt;
    }
    if (argc < 2) {
        return fallback;
    }
    bool ok = false;
    const int count = QString::fromLocal8Bit(argv[1]).toInt(&ok);
    if (!ok || count < 1) {
        std::fprintf(stderr, "%s: the %s must be a whole number above 0, not \"%s\"\n", program, what, argv[1]);
        return std::nullopt;
    }
    return count;
}
