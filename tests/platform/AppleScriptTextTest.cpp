/*
 * Checks how a value becomes text inside a double-quoted AppleScript literal, and how a list of
 * template lines becomes one script with its ⟨name⟩ marks filled in.
 */
#include "platform/AppleScriptText.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(AppleScriptText, EscapedValueNeverEndsTheLiteralNorAddsALine)
{
    struct Case {
        const char16_t* value;
        const char16_t* escaped;
    };
    // Quotes and backslashes gain a backslash, and line breaks turn into the two characters \n or
    // \r. Tabs and non-ASCII letters pass through unchanged.
    const Case cases[] = {
        {u"", u""},
        {u"plain title", u"plain title"},
        {u"say \"hi\"", u"say \\\"hi\\\""},
        {u"back\\slash", u"back\\\\slash"},
        // The backslash of an escaped quote must not be doubled again.
        {u"\\\"", u"\\\\\\\""},
        {u"a\" & (do shell script \"x\") & \"", u"a\\\" & (do shell script \\\"x\\\") & \\\""},
        {u"one\ntwo", u"one\\ntwo"},
        {u"one\r\ntwo\r", u"one\\r\\ntwo\\r"},
        {u"tab\tstays", u"tab\tstays"},
        {u"Sigur R\u00f3s \u2014 \u00c1g\u00e6tis", u"Sigur R\u00f3s \u2014 \u00c1g\u00e6tis"},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const QString escaped = AppleScriptText::escaped(value);
        EXPECT_EQ(escaped, QString::fromUtf16(c.escaped)) << value.toStdString();
        // Checked apart from the table: a raw line break would split the script line that holds
        // the literal.
        EXPECT_FALSE(escaped.contains(u'\n') || escaped.contains(u'\r')) << value.toStdString();
        EXPECT_EQ(AppleScriptText::quoted(value), u'"' + escaped + u'"');
    }
}

TEST(AppleScriptText, RenderJoinsLinesAndFillsEveryMarkOnce)
{
    const QStringView lines[] = {
        u"set a to \"\u27e8a\u27e9\"",
        u"",
        u"  \u27e8a\u27e9 and \u27e8b\u27e9\u27e8b\u27e9",
        u"    \u27e8block\u27e9",
    };
    // The value of b is itself the mark ⟨a⟩ and must come out as written, so inserted text is not
    // searched for marks again. The four spaces before ⟨block⟩ indent only the first line of its
    // value; "  end try" keeps its own two.
    const QString text =
        AppleScriptText::render(lines, {{u"a", u"x"}, {u"b", u"\u27e8a\u27e9"}, {u"block", u"try\n  end try"}});
    EXPECT_EQ(text, QStringLiteral("set a to \"x\"\n"
                                   "\n"
                                   "  x and \u27e8a\u27e9\u27e8a\u27e9\n"
                                   "    try\n"
                                   "  end try"));

    const QStringView single[] = {u"end if"};
    EXPECT_EQ(AppleScriptText::render(single), QStringLiteral("end if"));
    // A mark filled with nothing leaves its line in place, indent included.
    const QStringView emptied[] = {u"    \u27e8gone\u27e9"};
    EXPECT_EQ(AppleScriptText::render(emptied, {{u"gone", u""}}), QStringLiteral("    "));
}

} // namespace
} // namespace larkspin
