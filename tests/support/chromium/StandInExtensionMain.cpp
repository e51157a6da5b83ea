// Writes the stand-in extension into a folder, for a developer who tries the
// app by hand: load it into Chromium (--load-extension=<folder>) in a build
// whose host manifests allow the printed id
// (-DLARKSPIN_CHROME_DEVELOPER_EXTENSION_IDS=<id>).

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "tests/support/chromium/ChromiumRoad.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString failed = larkspin::test::ChromiumRoad::writeExtension(
        args.at(1), larkspin::test::ChromiumRoad::standInScript(larkspin::YouTubeBridgeConstants::token()));
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return 1;
    }
    std::printf("%s\n", qPrintable(larkspin::test::ChromiumRoad::standInExtensionId()));
    return 0;
}
