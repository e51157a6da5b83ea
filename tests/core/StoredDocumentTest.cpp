/*
 * Checks how a stored document is read: within a byte limit, through links, and without hanging on
 * things that are no proper document. A load that fails on what it finds moves that out of the way
 * under a name made from the given time, so the following load finds nothing and reports
 * not_found. The tests pass a fixed time and a tiny decoder, which makes the names and the outcome
 * predictable.
 */
#include "core/StoredDocument.h"

#include "tests/support/HostileFiles.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// The limit is inclusive: a file of exactly 4096 bytes is still read.
constexpr qint64 kCap = 4096;
const QByteArray kValid = R"({"title":"kept"})";

// Accepts the exact bytes of kValid and nothing else, so any other content that can be read still
// counts as a bad document.
std::optional<QString> decodeTitle(const QByteArray& bytes)
{
    return bytes == kValid ? std::optional<QString>(QStringLiteral("kept")) : std::nullopt;
}

// Given in UTC because the name of the kept file ends in Z: 04:15 on this day becomes
// 20261216T041500Z.
const QDateTime kAt = QDateTime(QDate(2026, 12, 16), QTime(4, 15), Qt::UTC);

} // namespace

TEST(StoredDocument, HostileThingsAreRefusedWithoutBlockingAndKeptAside)
{
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("state.json"));
        ASSERT_TRUE(hostile.make(path, kValid, kCap));

        const Result<QString> loaded = StoredDocument::load<QString>(path, kCap, kAt, &decodeTitle);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, QStringLiteral("read_failed"));
        EXPECT_TRUE(loaded.error().message.contains(QStringLiteral("kept aside as state.json.bad-20261216T041500Z")))
            << loaded.error().message.toStdString();
        // exists() follows links and is false for one whose target is gone, so the link itself is
        // asked about too.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << "moved out of the way";
        EXPECT_EQ(test::keptAside(path), QStringList{QStringLiteral("state.json.bad-20261216T041500Z")});

        // Nothing there now: the next start goes on with the defaults.
        const Result<QString> again = StoredDocument::load<QString>(path, kCap, kAt, &decodeTitle);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, QStringLiteral("not_found"));
    }
}

TEST(StoredDocument, ReadsRegularFilesUpToTheCapThroughLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.json"));
    ASSERT_TRUE(test::writeBytes(real, kValid));
    const QString exact = dir.filePath(QStringLiteral("exact.json"));
    // read does not decode, so blanks will do; only the size matters here.
    ASSERT_TRUE(test::writeBytes(exact, QByteArray(kCap, ' ')));
    const QString linked = dir.filePath(QStringLiteral("linked.json"));
    ASSERT_TRUE(QFile::link(real, linked));
    const QString empty = dir.filePath(QStringLiteral("empty.json"));
    ASSERT_TRUE(test::writeBytes(empty, {}));

    struct Case {
        QString path;
        qsizetype size;
    };
    for (const Case& c : {Case{real, kValid.size()}, Case{exact, kCap}, Case{linked, kValid.size()}, Case{empty, 0}}) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<QByteArray> bytes = StoredDocument::read(c.path, kCap);
        ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
        EXPECT_EQ(bytes->size(), c.size);
    }
    const Result<QString> loaded = StoredDocument::load<QString>(linked, kCap, kAt, &decodeTitle);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, QStringLiteral("kept"));
    EXPECT_TRUE(test::keptAside(linked).isEmpty());
}

TEST(StoredDocument, ASecondBadDocumentAtTheSameTimeGetsItsOwnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    for (int i = 0; i < 2; ++i) {
        // Each load moves the bad document away, which frees the path for the next round. The
        // second round finds the timed name taken and gets the suffix -2.
        ASSERT_TRUE(test::writeBytes(path, "nope"));
        ASSERT_FALSE(StoredDocument::load<QString>(path, kCap, kAt, &decodeTitle));
    }
    EXPECT_EQ(test::keptAside(path), (QStringList{QStringLiteral("state.json.bad-20261216T041500Z"),
                                                  QStringLiteral("state.json.bad-20261216T041500Z-2")}));
}
