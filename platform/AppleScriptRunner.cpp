/*
 * Runs AppleScript source through one serial queue shared by the process, and reads the error map
 * of an outcome as a number or as text. Preparation and scripts both go through that queue, so
 * they do not overlap. execute() runs the source as given; a caller who wants a time limit passes
 * it through bounded() first.
 */
#include "platform/AppleScriptRunner.h"

#include "core/async/SerialQueue.h"

#include <QStringList>

#include <limits>

namespace larkspin {

std::optional<int> AppleScriptRunner::Outcome::errorNumber() const
{
    if (!error) {
        return std::nullopt;
    }
    const QVariant value = error->value(QLatin1String(errorNumberKey));
    // Only integer types count: a number stored as text gives none.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // Checked before narrowing: 3000000000 fits a qlonglong but not an int, and gives none.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return int(number);
    }
    default:
        return std::nullopt;
    }
}

QString AppleScriptRunner::Outcome::errorText() const
{
    if (!error) {
        return {};
    }
    QStringList entries;
    for (auto it = error->cbegin(); it != error->cend(); ++it) {
        // Two entries come out as {A = 1; B = 2;}, an empty map as {}.
        entries.append(it.key() + QStringLiteral(" = ") + it.value().toString() + QLatin1Char(';'));
    }
    return QLatin1Char('{') + entries.join(QLatin1Char(' ')) + QLatin1Char('}');
}

SerialQueue& AppleScriptRunner::queue()
{
    // Never destroyed: a script may still be running when the process exits.
    static SerialQueue* const runnerQueue = new SerialQueue(QStringLiteral("com.larkspin.applescript"));
    return *runnerQueue;
}

void AppleScriptRunner::prepareOnMainThread()
{
    queue().runBlocking([this] { prepare(); });
}

AppleScriptRunner::Outcome AppleScriptRunner::execute(const QString& source)
{
    Outcome outcome = queue().runBlocking([this, &source] { return run(source); });
    // Whatever a platform handed back, a failure carries no result.
    if (outcome.error) {
        outcome.descriptor.reset();
    }
    return outcome;
}

QString AppleScriptRunner::bounded(const QString& source, int seconds)
{
    // A source that holds this phrase anywhere keeps its own limit and is not wrapped again.
    if (source.contains(QLatin1String("with timeout of"))) {
        return source;
    }
    return QStringLiteral("with timeout of ") + QString::number(seconds) + QStringLiteral(" seconds\n") + source +
           QStringLiteral("\nend timeout");
}

} // namespace larkspin
