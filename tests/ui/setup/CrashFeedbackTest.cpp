/*
 * Checks the rules for crash feedback without a window, first as plain functions and then through
 * the note object that applies them. The policy decides from the two text fields whether there is
 * anything to send and builds the trimmed feedback. The note adds state: its first answer is
 * final, and the outcome is sent to the client and the log.
 */
#include "ui/setup/CrashFeedbackNote.h"
#include "ui/setup/CrashFeedbackPolicy.h"

#include "tests/support/FakeCrashClient.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(CrashFeedbackPolicy, SendsWhenEitherFieldHoldsSomething)
{
    // An empty message means that no feedback is built at all, which must agree with canSend being
    // false. An empty address means feedback without an email: blank input becomes nullopt, not an
    // empty string.
    const struct {
        const char* note;
        const char* email;
        bool canSend;
        std::optional<const char*> message;
        std::optional<const char*> address;
    } cases[] = {
        {"", "", false, {}, {}},
        {"   ", " \n\t", false, {}, {}},
        {"  It froze on skip \n", "", true, "It froze on skip", {}},
        {"", " me@example.org ", true, "(no description given)", "me@example.org"},
        {"\n", "me@example.org", true, "(no description given)", "me@example.org"},
        {"Skipped twice", "me@example.org", true, "Skipped twice", "me@example.org"},
    };
    for (const auto& c : cases) {
        const QString note = QString::fromUtf8(c.note);
        const QString email = QString::fromUtf8(c.email);
        EXPECT_EQ(CrashFeedbackPolicy::canSend(note, email), c.canSend) << c.note << " / " << c.email;
        const auto feedback = CrashFeedbackPolicy::feedback(note, email, QStringLiteral("evt-9"));
        // Fatal on a mismatch, because the lines below dereference both optionals.
        ASSERT_EQ(feedback.has_value(), c.message.has_value()) << c.note << " / " << c.email;
        if (!feedback) {
            continue;
        }
        EXPECT_EQ(feedback->message, QString::fromUtf8(*c.message));
        EXPECT_EQ(feedback->email, c.address ? std::optional<QString>(QString::fromUtf8(*c.address)) : std::nullopt);
        EXPECT_EQ(feedback->name, std::nullopt);
        EXPECT_EQ(feedback->source, QStringLiteral("custom"));
        EXPECT_EQ(feedback->eventId, QStringLiteral("evt-9"));
    }
}

class CrashFeedbackNoteTest : public ::testing::Test {
protected:
    // The returned function appends to the fixture's list, so it may be used only while the
    // fixture lives. The notes here are locals of the test body and end sooner.
    CrashFeedbackNote::LogFunction log()
    {
        return [this](const QString& message, const QString& category) {
            lines.append(category + QStringLiteral(": ") + message);
        };
    }

    test::FakeCrashClient client;
    QStringList lines;
};

TEST_F(CrashFeedbackNoteTest, AnswersOnceAndLogsWhatItDid)
{
    {
        CrashFeedbackNote note(QStringLiteral("evt-1"), client, log());
        int finished = 0;
        QObject::connect(&note, &CrashFeedbackNote::finished, [&finished] { ++finished; });
        EXPECT_FALSE(note.canSend());
        note.setNote(QStringLiteral("   "));
        EXPECT_FALSE(note.canSend());
        note.setEmail(QStringLiteral("me@example.org"));
        EXPECT_TRUE(note.canSend());
        // The first send is the answer. The second send and the skip must neither reach the
        // client, nor log, nor emit finished again, so the counts stay at 1.
        note.send();
        note.send();
        note.skip();
        EXPECT_EQ(finished, 1);
        ASSERT_EQ(client.feedback.size(), 1);
        EXPECT_EQ(client.feedback[0].message, QStringLiteral("(no description given)"));
        EXPECT_EQ(client.feedback[0].email, QStringLiteral("me@example.org"));
    }
    {
        CrashFeedbackNote note(QStringLiteral("evt-2"), client, log());
        // With both fields empty, send reaches no client but still logs one line.
        note.send();
    }
    {
        CrashFeedbackNote note(QStringLiteral("evt-3"), client, log());
        note.setNote(QStringLiteral("It stopped"));
        // The order matters here: once skipped, a note with text in it can no longer be sent.
        note.skip();
        note.send();
    }
    // Counted over all three notes: only the first one sent anything, and each left exactly one
    // log line.
    EXPECT_EQ(client.feedback.size(), 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("crash: crash feedback sent for event evt-1"),
                                  QStringLiteral("crash: crash feedback empty; nothing sent"),
                                  QStringLiteral("crash: crash feedback skipped")}));
}

} // namespace
} // namespace larkspin
