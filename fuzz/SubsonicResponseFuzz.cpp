// libFuzzer target for what a Subsonic server or the user hands the app: the
// first byte picks a parser, the rest is its input. Every parser must finish
// without a crash or a hang and keep the promises checked below.
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicClientError.h"
#include "sources/subsonic/SubsonicConnectionPolicy.h"
#include "sources/subsonic/SubsonicHeadersStore.h"
#include "sources/subsonic/SubsonicHostPolicy.h"
#include "sources/subsonic/SubsonicResponse.h"
#include "sources/subsonic/SubsonicStreamPolicy.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace larkspin;

namespace {

// Aborts rather than using assert, so a broken promise still stops the fuzzer in a build with
// NDEBUG.
void check(bool promise)
{
    if (!promise) {
        std::abort();
    }
}

void response(const QByteArray& bytes)
{
    const Result<SubsonicResponseBody> body = SubsonicResponse::decode(bytes);
    if (!body) {
        return;
    }
    // For bytes that are not a JSON object, object() is empty and contains() is false, so
    // accepting such bytes aborts here as well.
    check(QJsonDocument::fromJson(bytes).object().contains(QStringLiteral("subsonic-response")));
    // Decoding is a pure function of the bytes.
    check(SubsonicResponse::decode(bytes).has_value());
}

void streamHeaders(const QByteArray& bytes)
{
    if (const auto range = SubsonicStreamPolicy::parseRange(bytes)) {
        check(range->offset >= 0);
        // A range may lack a length, but a length that is present must cover at least one byte.
        check(!range->length || *range->length >= 1);
        // What the relay sends upstream reads back as the same range.
        const auto header = SubsonicStreamPolicy::rangeHeader(range->offset, range->length);
        // Must come before the next line, which dereferences the header.
        check(header.has_value());
        const auto again = SubsonicStreamPolicy::parseRange(*header);
        check(again && again->offset == range->offset && again->length == range->length);
    }
    // The same bytes now serve as other header values. The -1 passed in is also the lowest answer
    // allowed.
    check(SubsonicStreamPolicy::totalLength(bytes, -1) >= -1);
    SubsonicStreamPolicy::supportsByteRanges(206, bytes);
    check(!SubsonicStreamPolicy::contentType(bytes).isEmpty());
}

void typedAddress(const QString& text)
{
    const auto allows = [](const QUrl& url) { return SubsonicHostPolicy::allowsInsecureHTTP(url, nullptr); };
    // The policy gets the same predicate that the loop below applies, so both judge plain HTTP
    // alike.
    const QList<QUrl> candidates =
        SubsonicConnectionPolicy::candidates(text, QUrl(QStringLiteral("https://stored.example")), allows);
    QSet<QString> seen;
    for (const QUrl& candidate : candidates) {
        // Lower-casing the whole address makes the check strict: two candidates differing only in
        // letter case, even in the path, count as duplicates.
        const QString key = candidate.toString().toLower();
        check(!seen.contains(key));
        seen.insert(key);
        // Plain HTTP only where the host policy allows it.
        check(candidate.scheme().toLower() != u"http" || allows(candidate));
    }
    SubsonicConnectionPolicy::normalizedServerURL(text, std::nullopt);
    SubsonicConnectionPolicy::prefersInsecureHTTP(text, allows);
    const QUrl base = SubsonicClient::restBaseURL(QUrl(text));
    // Either the address comes back unchanged or the result has no query.
    check(base == QUrl(text) || !base.hasQuery());
}

void host(const QString& text)
{
    const QString key = SubsonicHostPolicy::hostKey(text);
    SubsonicHostPolicy::isIPAddress(key);
    // An implication in one direction: a private IP address must count as a private host, while a
    // private host need not be an IP address.
    check(!SubsonicHostPolicy::isPrivateIPAddress(key) || SubsonicHostPolicy::isPrivateHost(key));
    SubsonicHostPolicy::isSingleLabelName(key);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(text);
    // The callback answers every name with an empty address list, so the outcome does not hang on
    // real name lookups.
    SubsonicHostPolicy::allowsInsecureHTTP(url, [](const QString&) { return QList<QHostAddress>{}; });
}

void header(const QString& text)
{
    const qsizetype split = text.indexOf(u':');
    // The first colon splits the text, so "X-A:b:c" gives the name "X-A" and the value "b:c".
    // Without a colon split is -1, left(-1) returns the whole text, and the value is empty.
    const auto clean = SubsonicHeadersStore::sanitised(text.left(split), split < 0 ? QString() : text.mid(split + 1));
    if (clean) {
        for (const QString& part : {clean->name, clean->value}) {
            // A line break left in either part would end the header line early and turn the
            // remainder into another header.
            check(!part.contains(u'\r') && !part.contains(u'\n') && !part.contains(QChar(0)));
        }
        check(!clean->name.isEmpty() && clean->name.size() <= SubsonicHeadersStore::maxNameLength);
    }
}

void errorText(const QString& text)
{
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>)\]]+)"));
    check(!redactAddresses(text).contains(url));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no selector, and size - 1 would wrap around.
    if (size == 0) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    // A first byte of 9 gives 9 % 6 = 3 and runs host(). Changing the divisor or the case order
    // gives saved inputs another meaning.
    switch (data[0] % 6) {
    case 0:
        response(bytes);
        break;
    case 1:
        streamHeaders(bytes);
        break;
    case 2:
        typedAddress(text);
        break;
    case 3:
        host(text);
        break;
    case 4:
        header(text);
        break;
    default:
        errorText(text);
        break;
    }
    return 0;
}
