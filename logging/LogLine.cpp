/*
 * Shapes messages for both log writers and reads their shared file switch.
 */
#include "logging/LogLine.h"

#include "logging/LogRedaction.h"
#include "core/Text.h"

namespace larkspin::LogLine {

QString prepare(const QString& message)
{
    QString line = Text::scalarLeft(message, maxScalars);
    for (QChar& c : line) {
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    // Redaction runs last, so its marks can lengthen the line past maxScalars.
    return LogRedaction::redact(line);
}

bool fileLoggingSwitchIsOn()
{
    return qgetenv("LARKSPIN_ENABLE_LOGS") == "1";
}

} // namespace larkspin::LogLine
