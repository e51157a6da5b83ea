#pragma once

// Another account on this machine ("nobody"), for tests of what one user's
// processes must not let another user's do. Programs run as that user
// through setpriv, which only root may do (CI runs as root).

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace larkspin::test::AnotherUser {

inline constexpr uint uid = 65534;

// Empty when this test process can start programs as the other user, else
// why not (for GTEST_SKIP).
inline QString unavailable()
{
    if (::geteuid() != 0) {
        return QStringLiteral("running a program as another user needs root to change user (CI runs as root)");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        return QStringLiteral("setpriv is not installed");
    }
    return {};
}

// The program and arguments that run `program` with `arguments` as the
// other user, with no supplementary groups.
inline std::pair<QString, QStringList> command(const QString& program, const QStringList& arguments)
{
    return {QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(uid),
                                                   QStringLiteral("--regid=%1").arg(uid),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                                           + arguments};
}

// A temporary folder of the test that every account may create entries in
// and none may remove another's, like the system's temporary folder.
class SharedFolder {
public:
    SharedFolder() { ::chmod(QFile::encodeName(dir_.path()).constData(), 01777); }
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace larkspin::test::AnotherUser
