// The library's stored lists (the listening history, the favourites, the
// playlist orders) as files: what a save leaves behind when the disk refuses
// a step, the modes their files get, and what happens to a file none of
// whose entries can be read.

#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "library/PlaylistOrderStore.h"
#include "library/RecentHistoryStore.h"
#include "tests/support/FailingDocumentFiles.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace larkspin {
namespace {

using Step = test::FailingDocumentFiles::Step;

// Describes a playing YouTube song. Title and video ID come from the caller, so two calls with
// different values stand for two songs.
PlayerState listenedTo(const QString& title, const QString& videoID)
{
    PlayerState s;
    s.track = title;
    s.artist = QStringLiteral("Artist");
    s.url = QStringLiteral("https://www.youtube.com/watch?v=") + videoID;
    s.state = QStringLiteral("playing");
    return s;
}

// One stored list behind the same three moves: open it over a folder, change
// it (which saves it), wait for its writes.
class OpenList {
public:
    // Lists are handed out as pointers to this base, so the destructor has to be virtual for the
    // store inside to be destroyed and its members released.
    virtual ~OpenList() = default;
    // The number picks the song or order to write, and a different number makes different
    // contents. The tests rely on that when they compare the file before and after a change.
    virtual void change(int n) = 0;
    virtual void waitForWrites() = 0;
    virtual int count() const = 0;
};

// Each row carries a way to open its store, since the three constructors differ. The opened list
// may keep the clock, the files and the log by address, so the caller must declare these before
// the list and let them outlive it.
struct Kind {
    const char* name;
    const char* fileName;
    std::function<std::unique_ptr<OpenList>(const QString& support, Clock& clock, DocumentFiles* files,
                                            QStringList& logs)>
        open;
};

class History final : public OpenList {
public:
    History(const QString& support, Clock& clock, DocumentFiles* files, QStringList& logs)
        : store_(clock, RecentHistoryStore::Dependencies{
                            .supportDir = support,
                            .log = [&logs](const QString& message, const QString&) { logs << message; },
                            .files = files})
    {
    }
    void change(int n) override
    {
        // The last digit of n ends the video ID, so it stays eleven characters long: n = 3 gives
        // "abcdefghij3". Numbers ten apart would share a video ID, and the tests stay below that.
        store_.ingest(listenedTo(QStringLiteral("Song %1").arg(n), QStringLiteral("abcdefghij%1").arg(n % 10)));
    }
    void waitForWrites() override { store_.waitForWrites(); }
    int count() const override { return store_.count(); }

private:
    RecentHistoryStore store_;
};

class Favourites final : public OpenList {
public:
    Favourites(const QString& support, Clock& clock, DocumentFiles* files, QStringList& logs)
        : store_(clock, FavoritesStore::Dependencies{
                            .supportDir = support,
                            .log = [&logs](const QString& message, const QString&) { logs << message; },
                            .files = files})
    {
    }
    void change(int n) override
    {
        // This is a toggle, so the same number given twice would not make a second entry. Each
        // test uses a number once per file.
        store_.toggleFavorite(listenedTo(QStringLiteral("Song %1").arg(n), QStringLiteral("abcdefghij%1").arg(n % 10)),
                              std::nullopt, PlaybackSource::youtube);
    }
    void waitForWrites() override { store_.waitForWrites(); }
    int count() const override { return store_.count(); }

private:
    FavoritesStore store_;
};

class Orders final : public OpenList {
public:
    Orders(const QString& support, Clock& clock, DocumentFiles* files, QStringList& logs)
        : store_(support, clock, [&logs](const QString& message, const QString&) { logs << message; }, files)
    {
    }
    // For n = 3 the list "yt:PL3" gets an order that holds the single id "3".
    void change(int n) override { store_.setOrder({QString::number(n)}, QStringLiteral("yt:PL%1").arg(n)); }
    void waitForWrites() override { store_.waitForWrites(); }
    // Orders are kept by list and have no entry count here. The one test that asks for a count
    // skips this kind.
    int count() const override { return 0; }

private:
    PlaylistOrderStore store_;
};

const std::vector<Kind>& kinds()
{
    // Built once, on the first call, and returned by reference, so callers can keep references to
    // its rows for the whole run.
    static const std::vector<Kind> all = {
        {"listening history", RecentHistoryStore::fileName,
         [](const QString& s, Clock& c, DocumentFiles* f, QStringList& l) { return std::make_unique<History>(s, c, f, l); }},
        {"favourites", FavoritesStore::fileName,
         [](const QString& s, Clock& c, DocumentFiles* f, QStringList& l) {
             return std::make_unique<Favourites>(s, c, f, l);
         }},
        {"playlist orders", PlaylistOrderStore::fileName,
         [](const QString& s, Clock& c, DocumentFiles* f, QStringList& l) { return std::make_unique<Orders>(s, c, f, l); }},
    };
    return all;
}

using test::modeOf;

int linesContaining(const QStringList& logs, const QString& text)
{
    // Matches a part of the line, so a test need not know the full wording or the path in it.
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](const QString& l) { return l.contains(text); }));
}

TEST(StoredListFiles, AFailedSaveAtAnyStepKeepsTheSavedFileAndIsLoggedOncePerChange)
{
    for (const Kind& kind : kinds()) {
        // Each kind meets each step with a folder, clock and log of its own, so a failure in one
        // pair cannot colour the next.
        for (const Step step : test::FailingDocumentFiles::allSteps) {
            SCOPED_TRACE(std::string(kind.name) + ", failing at " + test::FailingDocumentFiles::name(step));
            QTemporaryDir support;
            ManualClock clock;
            test::FailingDocumentFiles files;
            QStringList logs;
            const QString path = QDir(support.path()).filePath(QString::fromLatin1(kind.fileName));
            // The file layer starts with no failing step, so the first change is saved and gives
            // the later comparisons something to compare with. It is declared before the list,
            // which holds its address.
            auto list = kind.open(support.path(), clock, &files, logs);
            list->change(1);
            list->waitForWrites();
            const QByteArray saved = test::readBytes(path);
            // Without this check an empty file would equal an empty file below, and the test would
            // pass without a save to protect.
            ASSERT_FALSE(saved.isEmpty());

            files.failing = step;
            // Two changes run into the same failure, yet the log below must hold a single line
            // about it: the line marks the turn from saving to failing, not each lost write.
            list->change(2);
            list->change(3);
            list->waitForWrites();
            EXPECT_EQ(test::readBytes(path), saved) << "the last good save stays";
            // Hidden and system entries are listed too, so a half-written temporary file with a
            // dot in front of its name would show up.
            EXPECT_EQ(QDir(support.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{QString::fromLatin1(kind.fileName)})
                << "no copy is left behind";
            EXPECT_EQ(linesContaining(logs, QStringLiteral("cannot be saved")), 1) << logs.join('\n').toStdString();

            // With the disk working again, the next save must replace the old bytes and say once
            // that saving is back.
            files.failing.reset();
            list->change(4);
            list->waitForWrites();
            EXPECT_NE(test::readBytes(path), saved);
            EXPECT_EQ(linesContaining(logs, QStringLiteral("saved again")), 1);

            files.failing = step;
            list->change(5);
            list->waitForWrites();
            // The log is never emptied in this test, so 2 is the first failure's line plus this
            // one. A store that kept quiet after its recovery would stay at 1.
            EXPECT_EQ(linesContaining(logs, QStringLiteral("cannot be saved")), 2) << "a new failure is news again";
        }
    }
}

TEST(StoredListFiles, NewFilesAndFoldersAreTheUsersAloneAndARewriteKeepsTheirMode)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        QTemporaryDir home;
        ManualClock clock;
        QStringList logs;
        // Neither "share" nor the folder inside it exists yet, so the store has to make both, and
        // the modes of both are checked.
        const QString support = home.filePath(QStringLiteral("share/Larkspin"));
        const QString path = QDir(support).filePath(QString::fromLatin1(kind.fileName));
        {
            // The inner block closes the first list before the mode is changed, so no write of its
            // own can follow and blur the result. The null pointer means no failing file layer is
            // put in.
            auto list = kind.open(support, clock, nullptr, logs);
            list->change(1);
            list->waitForWrites();
        }
        // Read and write for the owner alone; the folders also need the owner's execute bit to be
        // entered, hence 0700.
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(support), 0700u);
        EXPECT_EQ(modeOf(home.filePath(QStringLiteral("share"))), 0700u);

        // The user's own choice stands.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        // A second list is opened over the existing file. A save that swaps in a new file would
        // give it the default 0600 unless the old mode is carried over, and 0640 shows that it is.
        auto list = kind.open(support, clock, nullptr, logs);
        list->change(2);
        list->waitForWrites();
        EXPECT_EQ(modeOf(path), 0640u);
    }
}

TEST(StoredListFiles, AListNoneOfWhoseEntriesReadIsKeptAsideBeforeTheFirstWrite)
{
    struct Contents {
        const char* name;
        QByteArray bytes;
        bool keptAside;
    };
    // The first three are valid JSON arrays in which no element is a usable entry. The last has no
    // entries to lose, so nothing is set aside for it.
    const Contents contents[] = {
        {"numbers and texts", "[1, \"two\", null, true]", true},
        {"objects of the wrong types", R"([{"id": 1, "title": 2}, {"title": "t", "playedAt": "now"}])", true},
        {"lists in a list", "[[], [1]]", true},
        {"an empty list is a list", "[]", false},
    };
    for (const Kind& kind : kinds()) {
        // Wrapping one side in a std::string compares the characters; two plain pointers would
        // compare addresses.
        if (kind.fileName == std::string(PlaylistOrderStore::fileName)) {
            continue; // an object of orders, not a list of entries
        }
        for (const Contents& c : contents) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            QTemporaryDir support;
            ManualClock clock;
            QStringList logs;
            const QString path = QDir(support.path()).filePath(QString::fromLatin1(kind.fileName));
            ASSERT_TRUE(test::writeBytes(path, c.bytes));

            auto list = kind.open(support.path(), clock, nullptr, logs);
            // The count is 0 for a damaged list and for an empty one alike, so it cannot tell them
            // apart. The file kept aside does.
            EXPECT_EQ(list->count(), 0);
            list->change(1);
            list->waitForWrites();
            const QStringList aside = test::keptAside(path);
            // Has to stop the test when it fails, because the next lines take the first element of
            // this list.
            ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0);
            if (c.keptAside) {
                // The copy kept aside holds the original bytes exactly, so the user's data can
                // still be recovered after the new save.
                EXPECT_EQ(test::readBytes(QDir(support.path()).filePath(aside.first())), c.bytes);
                EXPECT_EQ(linesContaining(logs, QStringLiteral("file unreadable")), 1);
            }
            // The change made after the damaged load is kept as the only entry, so the store goes
            // on working.
            EXPECT_EQ(list->count(), 1);
        }
    }
}

} // namespace
} // namespace larkspin
