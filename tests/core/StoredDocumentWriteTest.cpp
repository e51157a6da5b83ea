/*
 * Checks that writing a document is all or nothing and that it respects what already stands at the
 * path. One test makes each step of a write fail in turn and looks for damage or leftovers, then
 * writes again without the fault. The others cover things a write must refuse to replace, and the
 * modes of new files, new folders and rewritten files.
 */
#include "core/StoredDocument.h"

#include "tests/support/FailingDocumentFiles.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace larkspin;

namespace {

using Step = test::FailingDocumentFiles::Step;

using test::modeOf;

// Hidden and system entries are listed too, so a leftover copy with a leading dot, a FIFO or a
// dangling link cannot go unnoticed.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(StoredDocumentWrite, AStepThatFailsLeavesWhatWasThereAndNoCopy)
{
    struct Before {
        const char* name;
        bool document; // a saved document stands there (else nothing)
        bool throughLink;
    };
    const Before befores[] = {{"nothing yet", false, false}, {"a saved document", true, false},
                              {"a link to a saved document", true, true}};
    for (const Before& before : befores) {
        for (const Step step : test::FailingDocumentFiles::allSteps) {
            SCOPED_TRACE(std::string(before.name) + ", failing at " + test::FailingDocumentFiles::name(step));
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("support"));
            const QString path = QDir(folder).filePath(QStringLiteral("settings.json"));
            // With a link the document lives in another folder than the path names, so the test
            // can tell whether the link or its target was replaced.
            const QString real = before.throughLink ? dir.filePath(QStringLiteral("dotfiles/settings.json")) : path;
            if (before.document) {
                ASSERT_TRUE(test::writeBytes(real, "{\"kept\":true}"));
                if (before.throughLink) {
                    // Making a link does not create the folder it goes into.
                    QDir().mkpath(folder);
                    ASSERT_TRUE(QFile::link(real, path));
                }
            }
            test::FailingDocumentFiles files;
            files.failing = step;

            // The new content differs from the old in both size and bytes, so even a partly
            // replaced document would show up in the comparison below.
            const Result<void> written = StoredDocument::write(path, QByteArray(8192, 'x'), {.files = &files});
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().code, QStringLiteral("write_failed"));
            EXPECT_FALSE(written.error().message.isEmpty());
            if (before.document) {
                EXPECT_EQ(test::readBytes(path), QByteArray("{\"kept\":true}"));
                EXPECT_EQ(QFileInfo(path).isSymLink(), before.throughLink);
            } else {
                EXPECT_FALSE(QFileInfo::exists(path));
            }
            // Leftovers are looked for in the folder of the real document, not of the link. Where
            // nothing stood before, the list is empty whether or not the folder was created.
            const QString copies = QFileInfo(real).absolutePath();
            EXPECT_EQ(entries(copies), before.document ? QStringList{QStringLiteral("settings.json")} : QStringList())
                << "no new copy is left behind";

            // The same object without the fault: a failed write must leave nothing behind that
            // stops the next one.
            files.failing.reset();
            ASSERT_TRUE(StoredDocument::write(path, "{\"new\":1}", {.files = &files}));
            EXPECT_EQ(test::readBytes(path), QByteArray("{\"new\":1}"));
            EXPECT_EQ(QFileInfo(path).isSymLink(), before.throughLink) << "a link stays a link";
        }
    }
}

TEST(StoredDocumentWrite, WhatIsNoFileIsLeftAloneAndRefused)
{
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        const QString kind = QString::fromLatin1(hostile.name);
        if (kind == QLatin1String("valid but over the cap") || kind == QLatin1String("garbage")) {
            continue; // regular files: a write replaces them
        }
        SCOPED_TRACE(hostile.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.json"));
        ASSERT_TRUE(hostile.make(path, {}, 0));
        const QFileInfo before(path);

        const Result<void> written = StoredDocument::write(path, "[]");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, QStringLiteral("write_refused"));
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        // One entry under the old name means that the thing was neither renamed nor joined by a
        // temporary copy.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("history.json")});
    }
}

TEST(StoredDocumentWrite, ANewDocumentIsTheUsersAloneAndARewriteKeepsItsMode)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("share/Larkspin"));
    const QString path = QDir(folder).filePath(QStringLiteral("favorites.json"));
    // A umask of 0 takes no permission bits away, so the modes below are those the write itself
    // asks for. The umask belongs to the whole process, hence it is put back right after the
    // write.
    const mode_t umaskBefore = ::umask(0);
    ASSERT_TRUE(StoredDocument::write(path, "[]"));
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(path), 0600u) << "whatever the umask";
    EXPECT_EQ(modeOf(folder), 0700u);
    // Both missing folders on the way are created, and the outer one must be as closed as the
    // inner one.
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("share"))), 0700u);

    // 0644 differs from the 0600 of a new document, so a rewrite that creates a new file without
    // copying the mode would fail here.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(StoredDocument::write(path, "[1]"));
    EXPECT_EQ(modeOf(path), 0644u) << "the mode the user chose";

    // The default of 0600 can be overridden for a document that does not exist yet.
    const QString entry = dir.filePath(QStringLiteral("applications/larkspin.desktop"));
    ASSERT_TRUE(StoredDocument::write(entry, "[Desktop Entry]\n", {.newFileMode = 0644}));
    EXPECT_EQ(modeOf(entry), 0644u);
}
