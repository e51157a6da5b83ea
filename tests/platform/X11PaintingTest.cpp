/*
 * Checks that X11Painting sets QT_XCB_NO_MITSHM only between prepareBeforeApplication() and
 * connected(), and leaves a value the user had chosen alone. UserEnvironment plays the user's
 * environment around each case.
 */
#include "platform/linux/X11Painting.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

constexpr char kVariable[] = "QT_XCB_NO_MITSHM";

std::optional<QByteArray> current()
{
    // An unset variable and one set to nothing are told apart here, which qgetenv alone does not
    // do plainly.
    return qEnvironmentVariableIsSet(kVariable) ? std::optional(qgetenv(kVariable)) : std::nullopt;
}

// The user's environment before the app starts, put back after each case.
class UserEnvironment {
public:
    // before_ is read in the initialiser, ahead of set(), or the test's own value would be kept as
    // the old one.
    explicit UserEnvironment(std::optional<QByteArray> value)
        : before_(current())
    {
        set(value);
    }
    ~UserEnvironment() { set(before_); }

private:
    static void set(const std::optional<QByteArray>& value)
    {
        if (value) {
            qputenv(kVariable, *value);
        } else {
            qunsetenv(kVariable);
        }
    }
    std::optional<QByteArray> before_;
};

TEST(X11Painting, QtConnectsWithoutSharedMemoryAndTheProgramsTheAppStartsKeepTheUsersChoice)
{
    struct Case {
        std::optional<QByteArray> users;
        std::optional<QByteArray> whileConnecting;
    };
    // Unset becomes "1" and then unset again; "yes" stays "yes" throughout.
    for (const Case& c : {Case{std::nullopt, QByteArray("1")}, Case{QByteArray("yes"), QByteArray("yes")}}) {
        SCOPED_TRACE(c.users ? "set to \"" + c.users->toStdString() + "\"" : std::string("unset"));
        UserEnvironment user(c.users);
        X11Painting painting;
        painting.prepareBeforeApplication();
        EXPECT_EQ(current(), c.whileConnecting);
        painting.connected();
        EXPECT_EQ(current(), c.users);
    }
}

} // namespace
} // namespace larkspin
