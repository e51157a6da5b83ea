/*
 * Decides from a host's text, and for single-label names from a look-up, whether a server is on
 * the local network and may be used over plain HTTP. allowsInsecureHTTP() is the top of the chain:
 * it asks isPrivateHost(), which sorts names from address literals and leaves the latter to
 * isPrivateIPAddress(). Names without a dot then go through the resolver and
 * allResolveToPrivate(). The functions keep no state, and doubtful input gets the stricter answer.
 */
#include "sources/subsonic/SubsonicHostPolicy.h"

#include <QStringList>

namespace larkspin::SubsonicHostPolicy {

namespace {

// Removes brackets of either kind, repeatedly, from both ends: "[::1]" becomes "::1" and "[]"
// becomes empty. Brackets inside the text stay.
QString trimBrackets(QString text)
{
    while (text.startsWith(u'[') || text.startsWith(u']')) {
        text.remove(0, 1);
    }
    while (text.endsWith(u'[') || text.endsWith(u']')) {
        text.chop(1);
    }
    return text;
}

// A decimal 0-255 written exactly as its own decimal form.
std::optional<int> octet(const QString& piece)
{
    // At most three digits also keeps toInt() far from overflow.
    if (piece.isEmpty() || piece.size() > 3) {
        return std::nullopt;
    }
    for (QChar c : piece) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    const int value = piece.toInt();
    // Comparing with the number's own text rejects leading zeros: "010" reads as 10, whose text is
    // "10", so it is refused. Some parsers take such a part as octal.
    if (value > 255 || QString::number(value) != piece) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QString hostKey(const QString& host)
{
    return trimBrackets(host.trimmed()).toLower();
}

bool isIPAddress(const QString& host)
{
    const QString text = trimBrackets(host);
    if (text.isEmpty()) {
        return false;
    }
    const QStringList pieces = text.split(u'.');
    if (pieces.size() == 4) {
        for (const QString& piece : pieces) {
            if (!octet(piece)) {
                return false;
            }
        }
        return true;
    }
    return text.contains(u':');
}

bool isPrivateIPAddress(const QString& host)
{
    const QString text = trimBrackets(host);
    if (!isIPAddress(text)) {
        return false;
    }
    if (text.contains(u':')) {
        const QString v6 = text.toLower();
        // Link-local is fe80::/10. Its ten fixed bits leave the third hex digit free to run from 8
        // to b, hence four prefixes.
        return v6 == u"::1" || v6.startsWith(u"fe8") || v6.startsWith(u"fe9") || v6.startsWith(u"fea") ||
               v6.startsWith(u"feb") || v6.startsWith(u"fc") || v6.startsWith(u"fd");
    }
    const QStringList pieces = text.split(u'.');
    // octet() has a value for these pieces, because isIPAddress() accepted the text and it has no
    // colon, so the four-part check passed.
    const int a = *octet(pieces[0]);
    const int b = *octet(pieces[1]);
    // The second part bounds two of the ranges: 100.64 to 100.127 and 172.16 to 172.31 are in,
    // while 100.128 and 172.32 are out.
    return a == 10 || a == 127 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

bool isPrivateHost(const QString& host)
{
    const QString text = host.trimmed().toLower();
    if (text.isEmpty()) {
        return false;
    }
    if (text == u"localhost" || text.endsWith(u".local")) {
        return true;
    }
    // Literals must be settled before the dot test below, which would otherwise take an IPv6
    // literal without dots for a single-label name.
    if (isIPAddress(text)) {
        return isPrivateIPAddress(text);
    }
    return !text.contains(u'.');
}

bool isSingleLabelName(const QString& host)
{
    const QString text = host.trimmed().toLower();
    return !text.isEmpty() && text != u"localhost" && !isIPAddress(text) && !text.contains(u'.');
}

bool allResolveToPrivate(const QList<QHostAddress>& addresses)
{
    // Without this an empty answer would pass the loop and count as private.
    if (addresses.isEmpty()) {
        return false;
    }
    for (const QHostAddress& address : addresses) {
        // One public address is enough to refuse, since the connection might use any of those
        // returned.
        if (!address.isLoopback() && !isPrivateIPAddress(address.toString())) {
            return false;
        }
    }
    return true;
}

bool allowsInsecureHTTP(const QUrl& url, const Resolver& resolve)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != u"http") {
        return true;
    }
    // The parsed host decides; a user part ("10.0.0.1@public.example") is
    // never sent in the clear.
    const QString host = url.host().toLower();
    if (!url.userInfo().isEmpty() || host.isEmpty() || !isPrivateHost(host)) {
        return false;
    }
    if (isSingleLabelName(host)) {
        // An empty resolver refuses the name without a call.
        return resolve && allResolveToPrivate(resolve(host));
    }
    return true;
}

} // namespace larkspin::SubsonicHostPolicy
