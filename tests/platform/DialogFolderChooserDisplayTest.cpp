// The app's own folder dialog on a real X server with a window manager,
// without and with a compositor, opened from one of the app's Qt Quick
// windows as the settings open it (an opaque window, and the first-run
// card's transparent frameless one): what reaches the screen inside the
// dialog's frame is the dialog, drawn, not one flat colour (black without a
// compositor, what lies behind with one).
#include "platform/linux/DialogFolderChooser.h"

#include "tests/platform/ShownFileDialog.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/VirtualDisplay.h"

#include <QApplication>
#include <QCoroTask>
#include <QFileDialog>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSet>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// How many colours the screen shows inside the window, sampled on a grid.
int coloursShownIn(const QWidget& window)
{
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3) {
        for (int x = 0; x < shot.width(); x += 3) {
            colours.insert(shot.pixel(x, y));
        }
    }
    return int(colours.size());
}

// A window of one colour, transparent ones included.
class PlainWindow final : public QRasterWindow {
public:
    explicit PlainWindow(QColor colour) : colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(0, 0), size()), colour_);
    }

private:
    QColor colour_;
};

class DialogOnTheDesktop : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        display_ = test::displayOfThisRun();
        ASSERT_NE(display_, nullptr);
        const QString wm = display_->startWindowManager();
        ASSERT_TRUE(wm.isEmpty()) << wm.toStdString();
        if (GetParam()) {
            const QString compositor = display_->startCompositor();
            ASSERT_TRUE(compositor.isEmpty()) << compositor.toStdString();
        }
    }
    void TearDown() override
    {
        if (GetParam()) {
            display_->stopCompositor();
        }
        display_->stopWindowManager();
    }

    test::VirtualDisplay* display_ = nullptr;
};

TEST_P(DialogOnTheDesktop, TheDialogIsDrawnOverTheWindowThatOpensIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool transparentOpener : {false, true}) {
        PlainWindow opener(transparentOpener ? QColor(Qt::transparent) : QColor(30, 30, 32));
        if (transparentOpener) {
            QSurfaceFormat format = opener.format();
            format.setAlphaBufferSize(8);
            opener.setFormat(format);
            opener.setFlags(Qt::Window | Qt::FramelessWindowHint);
        }
        opener.resize(700, 600);
        opener.show();
        opener.requestActivate();
        // Drawn or not, it is the window the dialog opens over.
        test::waitUntil([&] { return opener.isExposed(); }, 2000);

        DialogFolderChooser chooser;
        std::optional<std::optional<QString>> answer;
        auto task = [&]() -> QCoro::Task<> {
            answer = co_await chooser.chooseFolder(
                {QStringLiteral("Choose a folder of music."), QStringLiteral("Use This Folder"), dir.path()});
        }();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (dialog = test::shownFileDialog()) != nullptr; }, test::kPeerBudgetMs));
        ASSERT_TRUE(test::waitUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); },
                                    test::kPeerBudgetMs));
        int colours = 0;
        EXPECT_TRUE(test::waitUntil([&] { return (colours = coloursShownIn(*dialog)) > 12; }, test::kPeerBudgetMs, 50))
            << "the dialog shows " << colours << " colours; transparent opener=" << transparentOpener;
        QMetaObject::invokeMethod(dialog, &QDialog::reject);
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, test::kPeerBudgetMs));
    }
}

INSTANTIATE_TEST_SUITE_P(WithoutAndWithACompositor, DialogOnTheDesktop, ::testing::Bool());

} // namespace
} // namespace larkspin
