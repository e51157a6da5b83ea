/*
 * Blanks query strings out of log lines and places the log file in the logs folder.
 */
#include "sources/subsonic/SubsonicLogPolicy.h"

#include "core/AppConfig.h"

#include <QDir>
#include <QRegularExpression>

namespace larkspin::SubsonicLogPolicy {

QString redactQueries(const QString& line)
{
    // The run may be empty, so a lone question mark is replaced too.
    static const QRegularExpression query(QStringLiteral(R"(\?[^\s"')\]]*)"));
    QString out = line;
    out.replace(query, QStringLiteral("?<redacted>"));
    return out;
}

QString logPath()
{
    return QDir(AppConfig::logsDir()).filePath(QString::fromLatin1(logFileName));
}

} // namespace larkspin::SubsonicLogPolicy
