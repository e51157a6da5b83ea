// Builds that named no organisation left the defaults store where QSettings
// puts it for an unnamed one; the app takes it along to its own place.
#include "tests/app/shell/LaunchedApp.h"
#include "tests/support/HostileFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class EarlierSettingsStore : public larkspin::test::LaunchedApp {};

TEST_F(EarlierSettingsStore, MovesToTheOrganisationsFolderAsItIs)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString earlier = config + QStringLiteral("/Unknown Organization/Larkspin.conf");
    const QString current = config + QStringLiteral("/Quillmarsh/Larkspin.conf");
    // Bytes that QSettings would not write back as they are.
    const QByteArray bytes = "; as an earlier build left it\n[General]\nkeptByTheMove = yes\n\n[hints]\nshown=true\n";
    ASSERT_TRUE(larkspin::test::writeBytes(earlier, bytes));

    QProcess* app = launch({});
    const QString down = waitForStartup(app);
    ASSERT_TRUE(down.isEmpty()) << down.toStdString();
    EXPECT_FALSE(QFileInfo::exists(earlier));
    QFile moved(current);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << "no store at " << current.toStdString();
    EXPECT_EQ(moved.readAll(), bytes);
}

} // namespace
