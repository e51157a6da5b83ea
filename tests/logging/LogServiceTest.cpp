/*
 * Checks the logging path from raw text to file. A line is flattened and cut, private values are
 * replaced, and the result goes to the system log and, when an environment switch is on, to a file
 * that only its owner can read. LogService and Logger queue their writes, so tests flush, or
 * destroy the service, before they look at a file. Tests that build either of them set the switch
 * first through ScopedSwitch, which keeps the developer's own environment out of the result.
 * LogFile is also tested alone for permissions, the size limit and failed writes.
 */
#include "logging/LogFile.h"
#include "logging/LogLine.h"
#include "logging/LogService.h"
#include "core/Text.h"
#include "tests/platform/FakeSystemLog.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace larkspin {
namespace {

// Sets or clears the file-log switch for one test and puts it back after.
class ScopedSwitch {
public:
    explicit ScopedSwitch(std::optional<QByteArray> value)
    {
        // Asks first whether the variable is set, because qgetenv returns an empty array both for
        // an unset and for an empty one.
        if (qEnvironmentVariableIsSet(kName)) {
            saved_ = qgetenv(kName);
        }
        value ? qputenv(kName, *value) : qunsetenv(kName);
    }
    // The environment belongs to the whole process, so the old state must come back even when a
    // test ends early on a failed assertion.
    ~ScopedSwitch() { saved_ ? qputenv(kName, *saved_) : qunsetenv(kName); }

private:
    static constexpr char kName[] = "LARKSPIN_ENABLE_LOGS";
    // Empty when the variable was not set, in which case the destructor unsets it again.
    std::optional<QByteArray> saved_;
};

// A missing file reads as empty, so a test that must tell the two apart checks for existence as
// well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills a file with the given number of x bytes. The assertion needs a void function, and on
// failure it leaves only this helper, not the calling test.
void writeBytes(const QString& path, qint64 size, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    // WriteOnly truncates an existing file in place, so a writer that already holds it open still
    // has the same file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.close();
    // Set explicitly after writing, so the umask of the test run does not decide the permissions.
    QFile::setPermissions(path, permissions);
}

TEST(LogLinePrepare, CutsToScalarsAndFlattensControlCharacters)
{
    // 20000 faces make 40000 UTF-16 units, which puts the text over the limit however it is
    // counted.
    QString faces;
    for (int i = 0; i < 20000; ++i) {
        faces += QString::fromUtf8("\xF0\x9F\x98\x80"); // one scalar, two UTF-16 units
    }
    const QString cut = LogLine::prepare(faces);
    // The limit counts scalars: 16000 faces remain, which is 32000 units. Counting units would
    // have kept only 8000 faces.
    EXPECT_EQ(Text::scalarCount(cut), 16000);
    EXPECT_EQ(cut.size(), 32000);

    // Exactly at the limit, so nothing is cut.
    const QString exact(16000, QLatin1Char('a'));
    EXPECT_EQ(LogLine::prepare(exact), exact);

    struct Case {
        QString in;
        QString out;
    };
    // Each control character below 0x20 becomes one space, so \r\n turns into two and the length
    // stays the same. 0x7f and the Unicode line and paragraph separators are left as they are.
    const Case cases[] = {
        {"a\r\nb", "a  b"},
        {"a\tb", "a b"},
        {QString("a") + QChar(0x1f) + QChar(0) + "b", "a  b"},
        {QString("keep") + QChar(0x7f) + QChar(0x2028) + QChar(0x2029), QString("keep") + QChar(0x7f) + QChar(0x2028) + QChar(0x2029)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogLine::prepare(c.in), c.out) << c.in.toStdString();
    }
}

TEST(LogRedactionTest, RedactsSongAddressHomeAndSecretValues)
{
    // The listed home lies outside /Users and /home. Folders under those two are recognised
    // without being listed.
    const LogRedaction::Redactor redactor(QStringList{"/srv/alice-home"});
    struct Case {
        const char* in;
        const char* out;
    };
    // Key names match in any case but only as whole words, so subtitle, track_id and tokens pass.
    // A bare value ends at a space or an ampersand, which is why "Artist=Blue Monday" keeps
    // Monday; a quoted one runs to its closing quote and takes the text stuck to it along. A home
    // matches up to a path boundary, so /srv/alice-homely is left alone. In JSON the quotes around
    // a string stay, an escaped quote does not end it, and a bare number is replaced without
    // quotes, so 12345 becomes <redacted>.
    const Case cases[] = {
        // Song, address and path keys.
        {R"(play title="Blue Monday" next)", "play title=<redacted> next"},
        {R"(title="abc"def rest)", "title=<redacted> rest"},
        {"Artist=Blue Monday", "Artist=<redacted> Monday"},
        {"subtitle=x track_id=5", "subtitle=x track_id=5"},
        {"fetch url=https://h/p?title=x", "fetch url=<redacted>"},
        // Web addresses keep only their scheme.
        {"open https://example.com/a?b=c now", "open https://<redacted> now"},
        {"open http://example.com/x", "open http://<redacted>"},
        {R"(load "https://h/p?a=b" end)", R"(load "https://<redacted>" end)"},
        // Home folders.
        {"file /Users/alice/Music/a.mp3 ok", "file <redacted> ok"},
        {"file:///Users/alice/a.mp3", "file://<redacted>"},
        {"scan /home/bob/Music/x.flac done", "scan <redacted> done"},
        {"scan /srv/alice-home/Music/x.flac", "scan <redacted>"},
        {"cwd=/srv/alice-home", "cwd=<redacted>"},
        {"scan /srv/alice-homely/x /srv/other", "scan /srv/alice-homely/x /srv/other"},
        // Secrets in key=value form.
        {"token=abc123 ok", "token=<redacted> ok"},
        {"refresh_token=r1&access_token=a1", "refresh_token=<redacted>&access_token=<redacted>"},
        {"exchange code=xyz code_verifier=v state=s1", "exchange code=<redacted> code_verifier=<redacted> state=s1"},
        {R"(client_secret="a b" next)", "client_secret=<redacted> next"},
        {"apiKey=K1 api_key=K2 APIKEY=K3 id_token=I", "apiKey=<redacted> api_key=<redacted> APIKEY=<redacted> id_token=<redacted>"},
        {"lastfm sk=S1 session_key=S2 secret=S3", "lastfm sk=<redacted> session_key=<redacted> secret=<redacted>"},
        {"ping ?u=alice&t=abc&s=salt&p=enc:xyz&v=1.16", "ping ?u=<redacted>&t=<redacted>&s=<redacted>&p=<redacted>&v=1.16"},
        // Header form.
        {"password: hunter2 retry", "password: <redacted> retry"},
        {"Authorization: Bearer eyJhbGci.x.y rest", "Authorization: <redacted> rest"},
        {"header authorization=Basic dXNlcjpwYXNz", "header authorization=<redacted>"},
        {"Cookie: a=1; b=2 next", "Cookie: <redacted> next"},
        {"sent Bearer abc.def-ghi", "sent Bearer <redacted>"},
        // JSON members.
        {R"({"access_token":"abc","expires_in":3600,"refresh_token": "r"})",
         R"({"access_token":"<redacted>","expires_in":3600,"refresh_token": "<redacted>"})"},
        {R"({"p":12345,"u":"bob"})", R"({"p":<redacted>,"u":"<redacted>"})"},
        {R"({"password":"a\"b"})", R"({"password":"<redacted>"})"},
        // Short keys only as whole keys: ordinary words are left alone.
        {"status=ok items: 3 pos=12 ts=5 steps=2 recode=1 sk8=1 tokens=3 secretary=x",
         "status=ok items: 3 pos=12 ts=5 steps=2 recode=1 sk8=1 tokens=3 secretary=x"},
        {"nowplaying source=music state=playing", "nowplaying source=music state=playing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redactor.redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(LogRedactionTest, ALoneSurrogateDoesNotLetTheLinePassUnredacted)
{
    const LogRedaction::Redactor redactor(QStringList{});
    QString line = QStringLiteral("bad x token=abc open https://h/p");
    // Index 4 is the x in "bad x". A matcher that rejects invalid UTF-16 would find nothing in the
    // whole line, so the test wants the surrogate replaced by U+FFFD and both later values still
    // redacted.
    line[4] = QChar(0xD800); // a high surrogate with no partner, as a broken tag can give
    EXPECT_EQ(redactor.redact(line), QString::fromUtf8("bad \uFFFD token=<redacted> open https://<redacted>"));
}

TEST(LogRedactionTest, SharedRedactorCoversTheProcessHome)
{
    // With a home outside /Users and /home, such as /root, this passes only if the shared redactor
    // was given the real home folder.
    EXPECT_EQ(LogRedaction::redact(QDir::homePath() + "/Music/a.mp3 ok"), "<redacted> ok");
}

class LogFiles : public test::TempAppFolders {
protected:
    // The logs folder is not created here. Tests that place a file in it beforehand make it
    // themselves, and the others leave that to the writer.
    QString logPath() const { return path("logs/larkspin.log"); }
};

TEST_F(LogFiles, SwitchIsOnOnlyForExactlyOne)
{
    struct Case {
        std::optional<QByteArray> value;
        bool on;
    };
    // The value is compared as it stands, with no trimming and no other words for yes, so even "1
    // " leaves the file log off.
    const Case cases[] = {{"1", true}, {std::nullopt, false}, {"true", false}, {"1 ", false},
                          {" 1", false}, {"yes", false},       {"0", false}};
    for (const Case& c : cases) {
        // Declared before the service, so the variable is in place when the service is built and
        // is restored after the service is gone.
        ScopedSwitch sw(c.value);
        test::FakeSystemLog system;
        LogService service(logPath(), system);
        EXPECT_EQ(service.fileLoggingEnabled(), c.on) << c.value.value_or("<unset>").constData();
    }
}

TEST_F(LogFiles, SwitchOffWritesSystemLogOnlyAndRemovesTheOldFile)
{
    ScopedSwitch sw(std::nullopt);
    ASSERT_TRUE(QDir().mkpath(path("logs")));
    writeBytes(logPath(), 10);

    test::FakeSystemLog system;
    LogService service(logPath(), system);
    // Longer than the limit for messages and starting with a word that is also a redacted key, to
    // show that neither step is applied to the category.
    const QString category = "title " + QString(20000, 'c');
    service.log("play title=Song\nnext", category);
    service.log("second", "app");
    // Both lines are still queued until this returns.
    service.flush();

    EXPECT_FALSE(QFileInfo::exists(logPath()));
    const auto lines = system.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, category); // neither cut nor redacted
    // The message went through both steps: the newline became a space and the title was replaced.
    EXPECT_EQ(lines[0].second, "play title=<redacted> next");
    EXPECT_EQ(lines[1], std::make_pair(QString("app"), QString("second")));
}

TEST_F(LogFiles, SwitchOnAppendsStampedLinesOwnerOnlyCreatingTheFolder)
{
    ScopedSwitch sw("1");
    test::FakeSystemLog system;
    {
        // The logs folder does not exist yet, so the service has to create it.
        LogService service(logPath(), system);
        service.log("first url=https://x", "music");
        service.log("second", "app");
    } // destruction drains the queue

    const QFileInfo info(logPath());
    ASSERT_TRUE(info.exists());
    // For a file owned by the current user Qt reports the Owner and the User flags, so these four
    // together mean read and write for the owner alone.
    EXPECT_EQ(info.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The anchors at both ends make sure that the file holds these two lines and nothing else, in
    // the order they were logged.
    const QRegularExpression line(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[music\] first url=<redacted>\n)"
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[app\] second\n$)");
    EXPECT_TRUE(line.match(QString::fromUtf8(readAll(logPath()))).hasMatch()) << readAll(logPath()).constData();
    EXPECT_EQ(system.lines().size(), 2u);
}

TEST_F(LogFiles, AppendNarrowsWiderPermissionsBeforeWriting)
{
    ASSERT_TRUE(QDir().mkpath(path("logs")));
    // A file left over from elsewhere that group and others can read.
    writeBytes(logPath(), 5, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(LogFile(logPath()).append("line\n"));
    // Masks out the owner's flags and expects none of the four wider ones to remain.
    EXPECT_EQ(QFileInfo(logPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                     QFile::WriteOther),
              QFile::Permissions());
    // Narrowing keeps the content: the five old bytes are still in front of the new line.
    EXPECT_EQ(readAll(logPath()), "xxxxxline\n");
}

TEST_F(LogFiles, LineThatWouldPassTheLimitEmptiesTheFileFirst)
{
    struct Case {
        qint64 existing;
        qint64 expectedSize;
    };
    const QByteArray line(20, 'L');
    // The limit is 1000000 bytes and may be reached but not passed. 999990 + 20 would be 1000010,
    // so the file is emptied and ends at 20 bytes; 999980 + 20 is exactly 1000000, so the line is
    // appended.
    const Case cases[] = {{999990, 20}, {999980, 1000000}, {0, 20}};
    ASSERT_TRUE(QDir().mkpath(path("logs")));
    // One object serves all the cases while writeBytes changes the file behind it. A size
    // remembered from its own writes would be 20 after the first case and miss the 999980 bytes of
    // the second.
    LogFile file(logPath());
    for (const Case& c : cases) {
        writeBytes(logPath(), c.existing); // the same file, held open from the case before
        ASSERT_TRUE(file.append(line));
        EXPECT_EQ(QFileInfo(logPath()).size(), c.expectedSize) << c.existing;
        EXPECT_TRUE(readAll(logPath()).endsWith(line));
    }
}

TEST_F(LogFiles, FailedAppendIsNotReportedAsWritten)
{
    // The folder is a file: nothing can be created under it.
    writeBytes(path("blocked"), 1);
    // The parent is a regular file, so neither the folder nor the log can be made, and append has
    // to return false.
    EXPECT_FALSE(LogFile(path("blocked/larkspin.log")).append("x\n"));
    // A symbolic link planted in place of the log is not followed.
    writeBytes(path("target"), 1);
    ASSERT_TRUE(QFile::link(path("target"), path("linked.log")));
    EXPECT_FALSE(LogFile(path("linked.log")).append("x\n"));
    // The target still holds its single byte, so nothing was written through the link.
    EXPECT_EQ(readAll(path("target")), "x");
}

TEST_F(LogFiles, LinesAfterTheFirstGoToTheOpenFileWithoutTouchingItsPermissions)
{
    // A file opened once per writer: what the user set on it after the first
    // line stays, where opening it for every line narrowed it each time.
    ScopedSwitch sw("1");
    const QFile::Permissions widened = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                       QFile::ReadGroup;
    test::FakeSystemLog system;
    LogService service(logPath(), system);
    const QString component = path("logs/Larkspin-music.log");
    Logger logger(component);
    // The first line makes each writer create and open its file. Both flushes must finish before
    // the permissions are changed, as the files may not exist until then.
    service.log("first", "app");
    logger.log("first");
    service.flush();
    Logger::flush();
    ASSERT_TRUE(QFile::setPermissions(logPath(), widened));
    ASSERT_TRUE(QFile::setPermissions(component, widened));

    for (int i = 0; i < 50; ++i) {
        service.log(QStringLiteral("line %1").arg(i), "lyrics");
        // Owners make loggers of the same file for a single line, too.
        Logger(component).log(QStringLiteral("line %1").arg(i));
    }
    service.flush();
    // Static, so it also waits for the lines of the short-lived loggers made in the loop.
    Logger::flush();

    for (const QString& file : {logPath(), component}) {
        EXPECT_EQ(QFileInfo(file).permissions(), widened) << file.toStdString();
        const QList<QByteArray> lines = readAll(file).split('\n');
        // One first line and 50 numbered ones each end in a newline, so splitting gives 51 lines
        // and an empty remainder.
        ASSERT_EQ(lines.size(), 52) << file.toStdString(); // the last one empty
        // The service puts a category before the text and the component logger only a time, but in
        // both a closing bracket comes right before it.
        EXPECT_TRUE(lines[0].endsWith("] first")) << lines[0].constData();
        for (int i = 0; i < 50; ++i) {
            EXPECT_TRUE(lines[i + 1].endsWith(QByteArray("] line ") + QByteArray::number(i))) << lines[i + 1].constData();
        }
    }
}

TEST_F(LogFiles, AFileRemovedOrMovedAwayIsMadeAgainOwnerOnly)
{
    ScopedSwitch sw("1");
    struct Case {
        const char* name;
        // Changes the file while the service still holds it open.
        std::function<void(const QString& file)> underneath;
        // What the file moved away holds afterwards, when it was moved.
        std::optional<QString> movedTo;
    };
    // In the same folder as the log, so moving it there is a plain rename and the open handle
    // follows the moved file.
    const QString rotated = path("logs/larkspin.log.1");
    const Case cases[] = {
        {"removed", [](const QString& file) { QFile::remove(file); }, std::nullopt},
        {"its folder removed", [](const QString& file) { QDir(QFileInfo(file).absolutePath()).removeRecursively(); },
         std::nullopt},
        {"rotated", [&](const QString& file) { QFile::rename(file, rotated); }, rotated},
        {"replaced by a wider file", [](const QString& file) {
             QFile::remove(file);
             writeBytes(file, 0, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
         }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without a log or a rotated file from the one before.
        QDir(path("logs")).removeRecursively();
        test::FakeSystemLog system;
        LogService service(logPath(), system);
        service.log("before", "app");
        // Makes sure the file is open and holds the first line before it is taken away.
        service.flush();
        c.underneath(logPath());
        service.log("after", "app");
        // A second line checks that the file made anew is kept and appended to, not replaced once
        // more.
        service.log("again", "app");
        service.flush();

        const QByteArray now = readAll(logPath());
        // A writer that kept its old handle would go on writing into the removed or renamed file,
        // and the lines would be missing here.
        EXPECT_FALSE(now.contains("before")) << now.constData();
        EXPECT_TRUE(now.contains("] [app] after\n")) << now.constData();
        EXPECT_TRUE(now.endsWith("] [app] again\n")) << now.constData();
        // This matters most for the replaced file, which others could read until the next line
        // narrowed it.
        EXPECT_EQ(QFileInfo(logPath()).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        if (c.movedTo) {
            const QByteArray moved = readAll(*c.movedTo);
            EXPECT_TRUE(moved.endsWith("] [app] before\n")) << moved.constData();
            // The rotated file stops growing: it ends with the line from before the move.
            EXPECT_FALSE(moved.contains("after"));
        }
    }
}

TEST_F(LogFiles, ComponentLoggerFollowsTheSwitchOnEveryCall)
{
    const QString component = path("logs/Larkspin-music.log");
    {
        ScopedSwitch sw("1");
        Logger logger(component);
        logger.log("script failed\tpath=/x/y");
        Logger::flush();
        // This stamp has whole seconds and no category, unlike the service's lines. The tab was
        // flattened and the path replaced, so the same preparation and redaction apply.
        const QRegularExpression line(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] script failed path=<redacted>\n$)");
        EXPECT_TRUE(line.match(QString::fromUtf8(readAll(component))).hasMatch()) << readAll(component).constData();
        EXPECT_EQ(QFileInfo(component).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
    {
        // Any value other than exactly 1 means off, so "true" is enough to turn the logger off
        // here.
        ScopedSwitch sw("true");
        Logger logger(component); // removes the file while the switch is off
        logger.log("dropped");
        Logger::flush();
        // The file written in the first block is gone, and the dropped line did not create it
        // again.
        EXPECT_FALSE(QFileInfo::exists(component));
    }
}

} // namespace
} // namespace larkspin
