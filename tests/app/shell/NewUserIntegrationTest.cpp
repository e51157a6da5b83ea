// A new user sets Larkspin up by clicks, as a person would: the real program
// on an X server of the test's own with a tray host, driven with xdotool at
// the places its windows show their controls. First launch, Settings from
// the status item's menu, a generated music folder picked in the folder
// dialog, Local Files as the source, a song playing in the panel; then the
// supysonic server (behind the token-checking proxy) entered on the Server
// page and signed in.
#include "settings/SettingsStore.h"
#include "tests/app/shell/LaunchedApp.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/SupysonicFixture.h"
#include "tests/support/VirtualDisplay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <utility>

namespace larkspin::test {
namespace {

// The floating player's width on screen.
constexpr int kPanelWidth = 286;

struct Window {
    QString id;
    QString title;
    QRect frame;
};

class NewUser : public LaunchedAppOn<SupysonicFixture> {
protected:
    void SetUp() override
    {
        LaunchedAppOn<SupysonicFixture>::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const char* tool : {"xdotool", "xwininfo", "trayer"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
            }
        }
        QString why = display.start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        why = display.startTray();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        music = path(QStringLiteral("Music"));
        writeWav(music + QStringLiteral("/Album/01 first.wav"), 20);
        writeWav(music + QStringLiteral("/02 second.wav"), 20);
    }
    void TearDown() override
    {
        LaunchedAppOn<SupysonicFixture>::TearDown();
        display.stop();
    }

    QProcess* start()
    {
        QProcessEnvironment env = display.environment();
        env.insert(QStringLiteral("LARKSPIN_ENABLE_LOGS"), QStringLiteral("1"));
        return launch({}, env);
    }

    QString runTool(const QString& program, const QStringList& arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(display.environment());
        p.start(program, arguments);
        p.waitForFinished(kPeerBudgetMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The program's mapped windows, from the X server's own list.
    QList<Window> windows() const
    {
        static const QRegularExpression line(
            QStringLiteral(R"re((0x[0-9a-f]+) "([^"]*)": \("larkspin" "Larkspin"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re"));
        QList<Window> out;
        for (const auto& m : line.globalMatch(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}))) {
            out.append({m.captured(1), m.captured(2),
                        QRect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt())});
        }
        return out;
    }

    // For a failure's message: what the program has on screen.
    QString windowList() const
    {
        QString out = QStringLiteral("windows on screen:\n");
        for (const Window& w : windows()) {
            out += QStringLiteral("  %1 \"%2\" %3x%4+%5+%6\n")
                       .arg(w.id, w.title)
                       .arg(w.frame.width())
                       .arg(w.frame.height())
                       .arg(w.frame.x())
                       .arg(w.frame.y());
        }
        return out;
    }

    // Waits (bounded) for a window the predicate picks.
    std::optional<Window> waitForWindow(const std::function<bool(const Window&)>& wanted,
                                        int timeoutMs = kPeerBudgetMs) const
    {
        std::optional<Window> found;
        waitUntil(
            [&] {
                for (const Window& w : windows()) {
                    if (wanted(w)) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs, 100);
        return found;
    }
    std::optional<Window> waitForWindow(QSize size) const
    {
        return waitForWindow([size](const Window& w) { return w.frame.size() == size; });
    }

    void click(QPoint at, int button = 1)
    {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("click"), QString::number(button)});
    }

    QByteArray grab(const QRect& area) { return display.grab(area); }
    // Waits (bounded) until a part of the screen stands still: two pictures
    // in a row alike, so a window has drawn itself and its movements ended.
    void settle(const QRect& area)
    {
        QByteArray last = grab(area);
        EXPECT_TRUE(waitUntil(
            [&] {
                const QByteArray previous = std::exchange(last, grab(area));
                return !last.isEmpty() && last == previous;
            },
            kPeerBudgetMs, 50))
            << "the screen at " << area.x() << "," << area.y() << " never stood still";
    }
    // A click on a control of a window: waits (bounded) for the window to
    // answer it on screen and to stand still again before the next step.
    void click(const Window& w, int x, int y)
    {
        const QByteArray before = grab(w.frame);
        click(w.frame.topLeft() + QPoint(x, y));
        EXPECT_TRUE(waitUntil([&] { return grab(w.frame) != before; }, kPeerBudgetMs))
            << "the click at " << x << "," << y << " changed nothing on screen";
        settle(w.frame);
    }
    // A sidebar row: the page comes in with a short movement.
    void openPage(const Window& settings, int y) { click(settings, 80, y); }
    void type(const QString& text)
    {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
    }
    // Typed into a field of a window: on loaded cores the window draws the
    // letters well after xdotool has sent them, and a click taken meanwhile
    // is measured against a screen that is still changing.
    void typeInto(const Window& w, const QString& text)
    {
        type(text);
        settle(w.frame);
    }

    // The icon the tray host holds: the program's small window in the tray.
    std::optional<Window> statusItem() const
    {
        return waitForWindow([](const Window& w) {
            return w.frame.width() > 8 && w.frame.width() <= 40 && w.frame.height() > 8 && w.frame.height() <= 40;
        });
    }

    // The status item's menu, then its Settings item, the second row under
    // Quick Search (no song matcher here, so no Recognise song) and above
    // Check for Updates.
    void openSettingsFromTheMenu()
    {
        const std::optional<Window> icon = statusItem();
        ASSERT_TRUE(icon) << "no status item";
        // The menu is the window the click adds. The player may be on screen
        // beside it, as tall as the menu, and may map only now (after the
        // first-run card it opens a moment later under load): its width
        // tells the two apart.
        QStringList before;
        for (const Window& w : windows())
            before << w.id;
        click(icon->frame.center(), 3);
        const std::optional<Window> menu = waitForWindow([&](const Window& w) {
            return !before.contains(w.id) && w.frame.width() > 100 && w.frame.width() != kPanelWidth
                && w.frame.height() < 200;
        });
        ASSERT_TRUE(menu) << "no menu";
        // Under load the menu window exists before it takes clicks: its
        // rows are waited for.
        settle(menu->frame);
        // Five rows and a separator (About stands under it, above Quit): the
        // row height follows the display's fonts. The menu closes on the
        // click: the window that opens is waited for.
        const int row = (menu->frame.height() - 12) / 5;
        click(menu->frame.topLeft() + QPoint(60, 2 + row * 3 / 2));
    }

    QJsonObject storedSettings() const
    {
        QFile file(SettingsStore::defaultFilePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    VirtualDisplay display;
    QString music;
};

TEST_F(NewUser, ChoosesAMusicFolderHearsASongThenSignsInToTheServer)
{
    QProcess* app = start();
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();

    // First launch: the first-run card opens by itself. The YouTube tile
    // (the Music app's is dimmed: it is not installed here), Continue; its
    // page offers the browsers and Continue again; "Done" opens the player.
    const std::optional<Window> card = waitForWindow(QSize(620, 680));
    ASSERT_TRUE(card) << logText().toStdString();
    // The source tiles' marks breathe for as long as the first page shows:
    // only the Continue button is waited for there.
    // Each step waits for the card to say it moved, so a click never lands
    // on a page that is still coming in.
    settle(QRect(card->frame.topLeft() + QPoint(190, 606), QSize(240, 44)));
    click(card->frame.topLeft() + QPoint(125, 363)); // YouTube
    ASSERT_TRUE(logged(QStringLiteral("setup: card picks"))) << logText().toStdString();
    click(card->frame.topLeft() + QPoint(310, 628)); // Continue
    ASSERT_TRUE(logged(QStringLiteral("setup: card page play"))) << logText().toStdString();
    settle(card->frame);
    click(*card, 310, 628); // Continue
    ASSERT_TRUE(logged(QStringLiteral("setup: card page lives"))) << logText().toStdString();
    settle(card->frame);
    click(card->frame.topLeft() + QPoint(310, 628)); // Done
    ASSERT_TRUE(
        waitUntil([&] { return storedSettings().value(QStringLiteral("setupCompleted")).toBool(); }, kPeerBudgetMs));

    // Settings again: the settings window.
    openSettingsFromTheMenu();
    const std::optional<Window> settings = waitForWindow(QSize(760, 720));
    ASSERT_TRUE(settings) << windowList().toStdString() << logText().toStdString();
    settle(settings->frame);
    openPage(*settings, 316);   // Local files
    click(*settings, 710, 164); // its switch
    click(*settings, 672, 234); // Choose Folder…
    const std::optional<Window> dialog =
        waitForWindow([](const Window& w) { return w.title.startsWith(u"Choose a folder of music"); });
    ASSERT_TRUE(dialog) << "no folder dialog";
    settle(dialog->frame);
    click(dialog->frame.topLeft() + QPoint(290, dialog->frame.height() - 54)); // the folder's name field
    type(music);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(logged(QStringLiteral("localfiles: scanned tracks=2"))) << logText().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return storedSettings().value(QStringLiteral("playbackSource")).toString() == u"local_files"; },
        kPeerBudgetMs));

    // The Floating player page shows Local Files chosen; the panel plays.
    openPage(*settings, 79);    // Floating player
    const std::optional<Window> icon = statusItem();
    ASSERT_TRUE(icon);
    click(icon->frame.center(), 1);
    const std::optional<Window> panel =
        waitForWindow([](const Window& w) { return w.frame.width() == kPanelWidth && w.frame.height() < 200; });
    ASSERT_TRUE(panel) << "no panel";
    // The play button, once the panel's entrance has ended (the panel's
    // level bars move on their own, so only the button is watched).
    const QPoint play = panel->frame.topLeft() + QPoint(149, 94);
    settle(QRect(play - QPoint(16, 16), QSize(32, 32)));
    click(play);
    EXPECT_TRUE(logged(QStringLiteral("reason=stream-started"))) << logText().toStdString();

    // The server: Settings from the menu, the Server page, its switch, the
    // address, the user name and the password, Test and Save. The panel
    // hides as the settings come up, over their lower edge: a click is
    // judged only once it has gone, or its fading would pass for the
    // page's answer.
    const qsizetype hidesBefore = logText().count(QStringLiteral("panel hides"));
    openSettingsFromTheMenu();
    const std::optional<Window> again = waitForWindow(QSize(760, 720));
    ASSERT_TRUE(again) << windowList().toStdString() << logText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return logText().count(QStringLiteral("panel hides")) > hidesBefore; }, kPeerBudgetMs))
        << logText().toStdString();
    settle(again->frame);
    openPage(*settings, 286);   // Server
    click(*settings, 710, 164);
    // The address last: its warning about plain HTTP takes a second line
    // and moves the rows below it down.
    click(*settings, 617, 340);
    typeInto(*settings, QString::fromLatin1(user));
    click(*settings, 617, 383);
    typeInto(*settings, QString::fromLatin1(password));
    click(*settings, 617, 221);
    typeInto(*settings, proxy->base());
    click(*settings, 677, 542); // Test and Save
    EXPECT_TRUE(waitUntil(
        [&] { return storedSettings().value(QStringLiteral("playbackSource")).toString() == u"subsonic"; },
        kPeerBudgetMs))
        << logText().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const QByteArray& target : proxy->targets()) {
                if (target.contains("/rest/getPlaylists")) {
                    return true;
                }
            }
            return false;
        },
        kPeerBudgetMs))
        << "the library was never asked for";
    EXPECT_EQ(proxy->refused(), 0);
    EXPECT_EQ(app->state(), QProcess::Running) << report(app).toStdString();
}

} // namespace
} // namespace larkspin::test
