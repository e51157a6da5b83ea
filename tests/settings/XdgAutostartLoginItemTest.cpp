/*
 * Checks the desktop entry that starts the program at login: where it lives, what its Exec line
 * holds, when it counts as on, and when another copy of the program may take it over. The tests
 * let an item write a real file in a temporary folder, then read the text back or change it by
 * hand and ask the item again. Exec values go through an independent decoder, so the escaping is
 * judged by the path a session would end up with. The last test goes through LoginItemService,
 * which turns a failure into a log line and a false answer.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "settings/LoginItemService.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin::test {
namespace {

// Entries are real files here: defaultAutostartDir() resolves to a folder below path().
class XdgAutostart : public TempAppFolders {
protected:
    // A file that cannot be opened reads as an empty string, so a check for expected content fails
    // instead of stopping the test.
    QString readEntry(const XdgAutostartLoginItem& item)
    {
        QFile file(item.entryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// How a desktop session turns an Exec value back into one program path:
// string escapes first, then the quoting, then field codes.
QString programFromExec(const QString& value)
{
    // Four backslashes in the value become two in this pass and one in the next. In the same way
    // \\$ becomes \$ here and $ below.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == QLatin1Char('s') ? QChar(u' ') : next == QLatin1Char('n') ? QChar(u'\n') : next;
        } else {
            unescaped += value[i];
        }
    }
    // The answers in angle brackets do not start with a slash, so none can equal an absolute path,
    // and the failed comparison names the broken rule.
    if (!unescaped.startsWith(QLatin1Char('"')) || !unescaped.endsWith(QLatin1Char('"'))) {
        return QStringLiteral("<not one quoted argument>");
    }
    QString argument;
    // The loop ends before the closing quote, so the look-ahead with ++i reaches that quote at
    // most and stays inside the string.
    for (int i = 1; i < unescaped.size() - 1; ++i) {
        const QChar c = unescaped[i];
        if (c == QLatin1Char('\\')) {
            argument += unescaped[++i];
        } else if (c == QLatin1Char('"')) {
            return QStringLiteral("<quote ends early>");
        } else if (c == QLatin1Char('%')) {
            // A doubled percent sign stands for one, so 100%%u gives 100%u. A single one before u
            // would be a field code for the session to replace.
            if (unescaped[++i] != QLatin1Char('%')) {
                return QStringLiteral("<field code>");
            }
            argument += c;
        } else {
            argument += c;
        }
    }
    return argument;
}

TEST_F(XdgAutostart, EntryLivesInTheConfigFolderAndSwitchesBothWays)
{
    EXPECT_EQ(XdgAutostartLoginItem::defaultAutostartDir(), path(QStringLiteral("config/autostart")));
    // A relative XDG_CONFIG_HOME is ignored and the .config folder is used instead.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(XdgAutostartLoginItem::defaultAutostartDir(), path(QStringLiteral(".config/autostart")));
    // Put back before the item is made, because the entry path expected below lies under config.
    qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());

    XdgAutostartLoginItem item(QStringLiteral("com.example.app"), QStringLiteral("Example"),
                               QStringLiteral("/opt/example/bin/example"));
    EXPECT_EQ(item.entryPath(), path(QStringLiteral("config/autostart/com.example.app.desktop")));
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.enable());
    EXPECT_TRUE(item.isEnabled());
    const QString entry = readEntry(item);
    EXPECT_TRUE(entry.startsWith(QLatin1String("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QLatin1String("\nType=Application\n")));
    EXPECT_TRUE(entry.contains(QLatin1String("\nName=Example\n")));
    // The program is quoted even when its path needs no escaping.
    EXPECT_TRUE(entry.contains(QLatin1String("\nExec=\"/opt/example/bin/example\"\n")));

    ASSERT_TRUE(item.disable());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_TRUE(item.disable()) << "nothing to remove is not a failure";
}

TEST_F(XdgAutostart, ExecStartsExactlyTheProgramWhateverItsPathHolds)
{
    // Each path holds characters that mean something to one layer: spaces, quotes, shell signs,
    // backslashes, percent codes, or letters outside ASCII.
    const std::vector<QString> paths = {
        QStringLiteral("/opt/My Apps/larkspin"),
        QStringLiteral("/opt/\"quoted\"/larkspin"),
        QStringLiteral("/opt/$HOME/`id`/larkspin"),
        QStringLiteral("/opt/back\\slash/larkspin"),
        QStringLiteral("/opt/100%u/larkspin;rm -rf ~ &"),
        QStringLiteral("/opt/mot\u00f6rhead/\u266b"),
    };
    for (const QString& program : paths) {
        SCOPED_TRACE(program.toStdString());
        const Result<QString> exec = XdgAutostartLoginItem::execValue(program);
        ASSERT_TRUE(exec.has_value());
        EXPECT_EQ(programFromExec(*exec), program);

        XdgAutostartLoginItem item(QStringLiteral("app"), QStringLiteral("App"), program);
        ASSERT_TRUE(item.enable());
        // The newlines on both sides make this match the whole line, so enable() must write the
        // value exactly as execValue() gave it.
        EXPECT_TRUE(readEntry(item).contains(QStringLiteral("\nExec=") + *exec + QLatin1Char('\n')));
    }
}

// An installed program takes over the entry a build tree's wrote, and
// leaves alone one that already starts it, whatever its path holds, or
// one the user switched off.
TEST_F(XdgAutostart, ClaimRewritesOnlyAnEnabledEntryOfAnotherProgram)
{
    // The file is closed when the lambda returns, so the added line is on disk before the next
    // claim reads the entry.
    const auto append = [](const QString& file, const QByteArray& line) {
        QFile f(file);
        return f.open(QIODevice::Append) && f.write(line) == line.size();
    };
    for (const QString& program : {QStringLiteral("/usr/bin/larkspin"), QStringLiteral("/opt/My Apps/larkspin"),
                                   QStringLiteral("/opt/\"q\"/$HOME/`id`/back\\slash/100%u/larkspin"),
                                   QStringLiteral("/opt/mot\u00f6rhead/\u266b")}) {
        SCOPED_TRACE(program.toStdString());
        // Both items have the id app and so share one entry file; only the program differs.
        XdgAutostartLoginItem ours(QStringLiteral("app"), QStringLiteral("App"), program);
        XdgAutostartLoginItem buildTree(QStringLiteral("app"), QStringLiteral("App"),
                                        QStringLiteral("/home/me/src/build/default/bin/larkspin"));

        ASSERT_TRUE(buildTree.enable());
        ASSERT_TRUE(ours.claimForThisProgram());
        // Takes the text after the first Exec key, then cuts it at the end of that line.
        EXPECT_EQ(programFromExec(readEntry(ours).section(QStringLiteral("\nExec="), 1).section(QLatin1Char('\n'), 0, 0)),
                  program);

        // The extra line is a marker: a rewrite would drop it, even if the new Exec line were the
        // same.
        ASSERT_TRUE(append(ours.entryPath(), "X-Mark=kept\n"));
        ASSERT_TRUE(ours.claimForThisProgram());
        EXPECT_TRUE(readEntry(ours).contains(QLatin1String("X-Mark=kept"))) << "an entry of this program was rewritten";

        // The entry belongs to the other program again, so only the Hidden line can keep the claim
        // from rewriting it.
        ASSERT_TRUE(buildTree.enable());
        ASSERT_TRUE(append(ours.entryPath(), "Hidden=true\n"));
        ASSERT_TRUE(ours.claimForThisProgram());
        EXPECT_TRUE(readEntry(ours).contains(QLatin1String("/build/default/bin/"))) << "a switched-off entry was rewritten";

        // With no entry at all, the claim succeeds but must not create one, or it would switch the
        // login item on.
        ASSERT_TRUE(ours.disable());
        ASSERT_TRUE(ours.claimForThisProgram());
        EXPECT_FALSE(QFileInfo::exists(ours.entryPath()));
    }
}

TEST_F(XdgAutostart, RefusesPathsNoEntryCanCarry)
{
    // A relative path, a newline that would begin a second Exec line, and a tab. Each must fail
    // without leaving a file behind.
    for (const QString& program : {QStringLiteral("bin/larkspin"), QStringLiteral("/opt/a\nExec=/bin/evil"),
                                   QStringLiteral("/opt/tab\there")}) {
        XdgAutostartLoginItem item(QStringLiteral("app"), QStringLiteral("App"), program);
        EXPECT_FALSE(item.enable().has_value());
        EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    }
    // The id becomes the file name, so this one would put the entry outside the autostart folder.
    XdgAutostartLoginItem sneaky(QStringLiteral("../escape"), QStringLiteral("App"), QStringLiteral("/bin/true"));
    EXPECT_FALSE(sneaky.enable().has_value());
}

TEST_F(XdgAutostart, EntrySwitchedOffInTheSessionCountsAsOff)
{
    XdgAutostartLoginItem item(QStringLiteral("app"), QStringLiteral("App"), QStringLiteral("/bin/true"));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(line);
        // No enable() has run yet in the first round, so the folder has to be made by hand.
        QDir().mkpath(QFileInfo(item.entryPath()).absolutePath());
        QFile file(item.entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Desktop Entry]\nType=Application\nExec=/bin/true\n") + line + "\n");
        file.close();
        EXPECT_FALSE(item.isEnabled());
        // Enabling replaces the hand-written entry, so the line that switched it off no longer
        // counts.
        ASSERT_TRUE(item.enable());
        EXPECT_TRUE(item.isEnabled());
    }
}

TEST_F(XdgAutostart, FailedRegistrationIsLoggedAndAnsweredFalse)
{
    // A file where the autostart folder belongs.
    QDir().mkpath(path(QStringLiteral("config")));
    QFile blocker(path(QStringLiteral("config/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    XdgAutostartLoginItem item(QStringLiteral("app"), QStringLiteral("App"), QStringLiteral("/bin/true"));
    std::vector<std::pair<QString, QString>> lines;
    const auto log = [&](const QString& message, const QString& category) { lines.emplace_back(message, category); };
    EXPECT_FALSE(LoginItemService::setEnabled(item, true, log));
    // Stops the test here if nothing was logged, since lines[0] would then be out of range.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].first.startsWith(QLatin1String("login item register failed: ")));
    EXPECT_EQ(lines[0].second, QLatin1String("app"));

    // Already off: nothing to do, nothing logged.
    EXPECT_TRUE(LoginItemService::setEnabled(item, false, log));
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
} // namespace larkspin::test
