/*
 * Drives the app's folder dialog as a user would and checks the answer that comes back. Each round
 * asks for a folder, finds the dialog on screen, checks its settings, closes it and waits for the
 * result. Both rounds share one chooser, so it must be usable again after an answer.
 */
#include "platform/linux/DialogFolderChooser.h"

#include "tests/platform/ShownFileDialog.h"
#include "tests/support/RealTimeWait.h"

#include <QApplication>
#include <QCoroTask>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::shownFileDialog;

// The dialog as a user meets it: a folder picked with the confirming button
// comes back, a cancel gives none; files cannot be picked.
TEST(DialogFolderChooser, AnswersThePickedFolderOrNoneOnCancel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString music = dir.filePath(QStringLiteral("Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    DialogFolderChooser chooser;

    for (const bool accept : {true, false}) {
        // The outer optional tells whether an answer has arrived, the inner one whether a folder
        // was picked. A cancel thus gives a filled outer optional around an empty inner one.
        std::optional<std::optional<QString>> answer;
        auto task = [&]() -> QCoro::Task<> {
            answer = co_await chooser.chooseFolder({QStringLiteral("Choose a folder of music."),
                                                    QStringLiteral("Use This Folder"), dir.path()});
        }();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (dialog = shownFileDialog()) != nullptr; }, 5000));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Use This Folder"));
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        if (accept) {
            dialog->selectFile(music);
            // QFileDialog makes accept() protected, so it is reached through QDialog's slot, which
            // is virtual.
            QMetaObject::invokeMethod(dialog, &QDialog::accept);
        } else {
            QMetaObject::invokeMethod(dialog, &QDialog::reject);
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 5000));
        if (accept) {
            ASSERT_TRUE(answer->has_value());
            // Canonical paths keep a symbolic link in the temporary folder's path from failing the
            // comparison.
            EXPECT_EQ(QDir(**answer).canonicalPath(), QDir(music).canonicalPath());
        } else {
            EXPECT_FALSE(answer->has_value());
        }
        // The old dialog must be gone before the next round, or the search could find it again.
        EXPECT_TRUE(test::waitUntil([] { return shownFileDialog() == nullptr; }, 5000));
    }
}

} // namespace
} // namespace larkspin
