// Feeds arbitrary bytes to the app's key-value defaults file and runs the
// readers that turn its numbers into counts and times: the desktop-lyrics
// unclean-exit guard above all, whose count is a whole number. They must
// answer a value or a fall-back and never crash, hang or convert a number
// that does not fit.
#include "core/UserDefaults.h"
#include "desktoplyrics/DesktopLyricsExitGuard.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace larkspin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("defaults.ini"));
    QFile::remove(path);
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        // The file's bytes as they are.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(rest);
    } else {
        // A stage left live, with the since time and the count as any text
        // (the INI format keeps every value as text): the conversions the
        // guard makes meet every number a file can name.
        UserDefaults written(path);
        const qsizetype split = rest.indexOf('\n');
        written.setBool(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveKey), true);
        written.setString(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveSinceKey),
                          QString::fromUtf8(split < 0 ? rest : rest.left(split)));
        written.setString(QString::fromLatin1(DesktopLyricsExitGuard::uncleanExitsKey),
                          QString::fromUtf8(split < 0 ? QByteArray() : rest.mid(split + 1)));
        written.sync();
    }
    UserDefaults defaults(path);
    for (const char* key : {DesktopLyricsExitGuard::stageLiveSinceKey, DesktopLyricsExitGuard::uncleanExitsKey}) {
        // Whatever the file holds, a number read back is finite.
        if (!std::isfinite(defaults.doubleValue(QString::fromLatin1(key), 0))) {
            std::abort();
        }
    }
    const bool wasLive = defaults.boolValue(QString::fromLatin1(DesktopLyricsExitGuard::stageLiveKey));
    DesktopLyricsExitGuard guard(defaults, [] { return 1.7e9; }, [](const QString&) {});
    (void)guard.lastExitCallsForSwitchOff();
    if (!wasLive) {
        return 0; // nothing to count, nothing written
    }
    // What the guard leaves behind is a count below the switch-off.
    const double count = defaults.doubleValue(QString::fromLatin1(DesktopLyricsExitGuard::uncleanExitsKey), 0);
    if (count < 0 || count >= 2) {
        std::abort();
    }
    return 0;
}
