// A stand-in for the keyboard layout in force, for the chord-naming tests.
#pragma once

#include <QString>

#include <map>
#include <optional>

namespace larkspin::test {

// What a US layout prints on the keys these tests use (unshifted, lower case).
inline std::optional<QString> usLayout(int keyCode)
{
    static const std::map<int, QString> keys{
        {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {12, "q"}, {15, "r"}, {20, "3"}, {21, "4"},
        {37, "l"}, {43, ","}, {45, "n"}, {46, "m"}, {47, "."}, {49, " "}, {83, "1"}, {39, "\x1c"},
    };
    const auto it = keys.find(keyCode);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

} // namespace larkspin::test
