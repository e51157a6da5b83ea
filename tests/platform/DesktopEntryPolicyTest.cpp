/*
 * Checks the two steps that lead from a desktop entry to the program it starts. mainGroup picks
 * out the values of the [Desktop Entry] group, and execProgram reduces an Exec value to its
 * program. The Exec value leaves the first step with its quotes and %u still in place, which is
 * the form the second step takes.
 */
#include "platform/linux/DesktopEntryPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(DesktopEntryPolicy, ExecProgramIsTheFirstArgumentUnescapedAndUnquoted)
{
    struct Case {
        QByteArray exec;
        std::optional<QString> program;
    };
    // String escapes are undone before quoting: four backslashes in the file become two, then one.
    // For the same reason \s is already a space when an unquoted value is split, so
    // /opt/My\sApps/larkspin ends at /opt/My. An unclosed quote or an empty program gives no
    // answer.
    const Case cases[] = {
        {"\"/usr/bin/larkspin\" %u", QStringLiteral("/usr/bin/larkspin")},
        {"/usr/bin/larkspin %u", QStringLiteral("/usr/bin/larkspin")},
        {"  larkspin", QStringLiteral("larkspin")},
        {"\"/opt/My Apps/larkspin\"", QStringLiteral("/opt/My Apps/larkspin")},
        // Written as the autostart entry writes them: a backslash inside the
        // quotes, itself doubled by the string escapes.
        {"\"/opt/\\\\\"q\\\\\"/\\\\$HOME/\\\\`id\\\\`/back\\\\\\\\slash\"", QStringLiteral("/opt/\"q\"/$HOME/`id`/back\\slash")},
        {"\"/opt/100%%u/larkspin\" %u", QStringLiteral("/opt/100%u/larkspin")},
        {"/opt/My\\sApps/larkspin", QStringLiteral("/opt/My")},
        {"\"/opt/open quote", std::nullopt},
        {"\"\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec.constData());
        EXPECT_EQ(DesktopEntryPolicy::execProgram(c.exec), c.program);
    }
}

TEST(DesktopEntryPolicy, MainGroupKeepsTheFirstValueOfEachKeyOfItsOwnGroupOnly)
{
    const QByteArray entry = "# comment\n"
                             "Exec=/before/any/group\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Exec = \"/usr/bin/larkspin\" %u \n"
                             "Exec=/second\n"
                             "[Desktop Action quit]\n"
                             "Hidden=true\n";
    // Spaces around the equals sign and at the line's end are dropped, and /second loses to the
    // earlier Exec.
    const QHash<QByteArray, QByteArray> keys = DesktopEntryPolicy::mainGroup(entry);
    EXPECT_EQ(keys.value("Exec"), QByteArray("\"/usr/bin/larkspin\" %u"));
    EXPECT_EQ(keys.value("Type"), QByteArray("Application"));
    EXPECT_FALSE(keys.contains("Hidden"));
    // The count also catches stray keys, such as one made from the comment line.
    EXPECT_EQ(keys.size(), 2);
}
