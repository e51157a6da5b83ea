/*
 * Works out the values that tell one build of the bridge from another. The build's identifier
 * yields an environment suffix, and the default loopback port and the two notification names
 * follow from it, so dev, staging and the plain build do not share them. These are held in
 * function statics, fixed at first use, while a port override is looked up in the environment
 * passed to each call. The token comes straight from a build setting.
 */
#include "bridge/wire/YouTubeBridgeConstants.h"

#include <QRegularExpression>
#include <QStringList>

#ifndef LARKSPIN_BRIDGE_TOKEN
#error "LARKSPIN_BRIDGE_TOKEN must be set by the build"
#endif
#ifndef LARKSPIN_APP_ID
// With this default the identifier equals the base one, which gives an empty suffix and port
// 51650.
#define LARKSPIN_APP_ID "com.quillmarsh.larkspin"
#endif

namespace larkspin {

namespace LarkspinRuntimeEnvironment {

QString baseIdentifier()
{
    return QStringLiteral("com.quillmarsh.larkspin");
}

QString buildIdentifier()
{
    return QStringLiteral(LARKSPIN_APP_ID);
}

QString environmentSuffixFor(QStringView identifier)
{
    const QString base = baseIdentifier();
    if (identifier.isEmpty() || identifier == base) {
        return {};
    }
    // The dot is part of the prefix, so the base followed directly by "dev" is not taken for the
    // dev environment.
    const QString prefix = base + QLatin1Char('.');
    if (!identifier.startsWith(prefix)) {
        return {};
    }
    // Only the first piece after the base counts: base plus ".dev.helper" gives "dev", base plus
    // ".helper.dev" gives an empty suffix.
    const auto pieces = identifier.mid(prefix.size()).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return {};
    }
    const QStringView first = pieces.first();
    if (first == u"dev" || first == u"staging") {
        return first.toString();
    }
    return {};
}

QString environmentSuffix()
{
    static const QString value = environmentSuffixFor(buildIdentifier());
    return value;
}

QString suffix()
{
    const QString s = environmentSuffix();
    return s.isEmpty() ? QString() : QLatin1Char('.') + s;
}

} // namespace LarkspinRuntimeEnvironment

namespace YouTubeBridgeConstants {

quint16 loopbackPortFor(QStringView environmentSuffix)
{
    if (environmentSuffix == u"dev") {
        return 51651;
    }
    if (environmentSuffix == u"staging") {
        return 51652;
    }
    return 51650;
}

quint16 loopbackPort()
{
    static const quint16 port = loopbackPortFor(LarkspinRuntimeEnvironment::environmentSuffix());
    return port;
}

quint16 loopbackPortIn(const QProcessEnvironment& environment)
{
    const QString chosen = environment.value(QLatin1String(kPortVariable));
    // The pattern turns away forms toInt() would take, such as "+80". Five digits fit an int, and
    // the range check then drops 0 and 70000, which fall back to loopbackPort().
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (digits.match(chosen).hasMatch()) {
        const int port = chosen.toInt();
        if (port >= 1 && port <= 65535) {
            return static_cast<quint16>(port);
        }
    }
    return loopbackPort();
}

QString token()
{
    return QStringLiteral(LARKSPIN_BRIDGE_TOKEN);
}

bool tokenMatches(QStringView candidate)
{
    static const QString expected = token();
    // Walk the full expected length whatever the candidate holds, so the time
    // taken says nothing about how much of a guess was right.
    unsigned difference = candidate.size() == expected.size() ? 0u : 1u;
    // Differences are OR-ed in, so a later match cannot clear an earlier mismatch. A candidate
    // made of the token plus one character leaves each XOR at 0 but still fails on the 1 set for
    // its length.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char16_t have = i < candidate.size() ? candidate[i].unicode() : 0;
        difference |= static_cast<unsigned>(have ^ expected[i].unicode());
    }
    return difference == 0;
}

} // namespace YouTubeBridgeConstants

namespace YouTubeBridgeShared {

QString appGroupIdentifier()
{
    return QStringLiteral("group.com.quillmarsh.larkspin");
}

QString commandNotificationName()
{
    static const QString value = LarkspinRuntimeEnvironment::baseIdentifier()
                                 + LarkspinRuntimeEnvironment::suffix()
                                 + QStringLiteral(".youtube.command");
    return value;
}

QString stateNotificationName()
{
    static const QString value = LarkspinRuntimeEnvironment::baseIdentifier()
                                 + LarkspinRuntimeEnvironment::suffix()
                                 + QStringLiteral(".youtube.state");
    return value;
}

} // namespace YouTubeBridgeShared

} // namespace larkspin
