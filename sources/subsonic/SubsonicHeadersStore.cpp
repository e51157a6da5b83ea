/*
 * Turns the user's extra request headers into a checked list and carries it between the Keychain,
 * the cache and outgoing requests. What comes from the Keychain and what a caller saves pass
 * through the same sanitised() list function before they reach cache_, so the cached names are
 * valid and differ by more than case. restore() has to finish before load(), headerFields() and
 * apply() can see stored headers. save() and clear() change the cache first and the Keychain
 * afterwards.
 */
#include "sources/subsonic/SubsonicHeadersStore.h"

#include "signin/KeychainStore.h"
#include "core/AppConfig.h"
#include "core/json/ObjectReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>

namespace larkspin {

namespace {

// Accepts ASCII letters, digits and the punctuation that HTTP allows in a header name. A space, a
// colon or a letter such as "é" is refused.
bool isTokenCharacter(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
        return true;
    }
    static constexpr char32_t marks[] = U"!#$%&'*+-.^_`|~";
    // The array ends with the literal's terminating zero, which the loop visits too; without the
    // test for 0 a NUL character would count as a valid mark.
    for (char32_t mark : marks) {
        if (mark != 0 && c == mark) {
            return true;
        }
    }
    return false;
}

// One array of {name, value} text pairs; anything else (a null too) reads as
// no headers at all.
QList<SubsonicCustomHeader> decode(const QString& text)
{
    const Result<QJsonArray> array = JsonRead::parseArray(text.toUtf8());
    if (!array) {
        return {};
    }
    QList<SubsonicCustomHeader> headers;
    for (const QJsonValue& element : *array) {
        const Result<std::optional<QJsonObject>> object = JsonRead::object(element);
        // Two failures are told apart by the type, an element of the wrong kind and a null, but
        // both discard the whole list, including entries read before.
        if (!object || !*object) {
            return {};
        }
        JsonRead::ObjectReader reader(**object);
        const QString name = reader.requiredText("name");
        const QString value = reader.requiredText("value");
        // Asked once after both reads, so a missing name and a missing value end the same way.
        if (!reader.ok()) {
            return {};
        }
        headers.append({name, value});
    }
    // Stored text is held to the same rules as new input, so an item with a reserved or repeated
    // name loses that entry here and keeps the others.
    return SubsonicHeadersStore::sanitised(headers);
}

} // namespace

const QSet<QString>& SubsonicHeadersStore::reservedHeaderNames()
{
    // Built on the first call and shared afterwards. Entries must be lower case, because
    // isValidName() lower-cases the name before looking it up.
    static const QSet<QString> names{
        QStringLiteral("host"),       QStringLiteral("content-length"),   QStringLiteral("connection"),
        QStringLiteral("transfer-encoding"), QStringLiteral("content-encoding"), QStringLiteral("upgrade"),
        QStringLiteral("keep-alive"), QStringLiteral("proxy-connection"), QStringLiteral("te"),
        QStringLiteral("trailer"),    QStringLiteral("expect"),           QStringLiteral("http2-settings"),
    };
    return names;
}

bool SubsonicHeadersStore::isValidName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The size is in UTF-16 units, which equals the number of characters for a name that passes
    // the loop below, since that admits ASCII alone.
    if (trimmed.isEmpty() || trimmed.size() > maxNameLength) {
        return false;
    }
    for (char32_t c : trimmed.toUcs4()) {
        if (!isTokenCharacter(c)) {
            return false;
        }
    }
    return !reservedHeaderNames().contains(trimmed.toLower());
}

bool SubsonicHeadersStore::isValidValue(const QString& value)
{
    for (char32_t c : value.toUcs4()) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<SubsonicCustomHeader> SubsonicHeadersStore::sanitised(const QString& name, const QString& value)
{
    // Trimming comes before the checks, so a pasted "abc" with a line break at its end is accepted
    // as "abc", while a line break or tab inside the value is refused. An empty value is allowed;
    // an empty name is not.
    const QString trimmedName = name.trimmed();
    const QString trimmedValue = value.trimmed();
    // The value's length is counted in code points, not UTF-16 units: an emoji counts as one
    // towards maxValueLength, though QString stores it as two.
    if (!isValidName(trimmedName) || trimmedValue.toUcs4().size() > maxValueLength || !isValidValue(trimmedValue)) {
        return std::nullopt;
    }
    return SubsonicCustomHeader{trimmedName, trimmedValue};
}

QList<SubsonicCustomHeader> SubsonicHeadersStore::sanitised(const QList<SubsonicCustomHeader>& headers)
{
    QList<SubsonicCustomHeader> result;
    QSet<QString> taken;
    for (const SubsonicCustomHeader& header : headers) {
        // The limit counts accepted entries. With 20 headers of which 5 are invalid or repeated,
        // 15 remain and the limit is never reached.
        if (result.size() >= maxHeaders) {
            break;
        }
        std::optional<SubsonicCustomHeader> clean = sanitised(header.name, header.value);
        // "X-Key" followed by "x-key" keeps the first, with its spelling and its value.
        if (!clean || taken.contains(clean->id())) {
            continue;
        }
        taken.insert(clean->id());
        result.append(std::move(*clean));
    }
    return result;
}

QCoro::Task<Result<void>> SubsonicHeadersStore::restore()
{
    return cache_.restore([service = AppConfig::keychainService()]() -> Result<QList<SubsonicCustomHeader>> {
        const Result<std::optional<QString>> stored = KeychainStore::load(service, QString::fromLatin1(account));
        // An unreadable Keychain is passed on as an error, unlike a missing item, which is a
        // successful read of an empty list. Merging the two would make a failed read look as if
        // the user had no headers.
        if (!stored) {
            return tl::unexpected(stored.error());
        }
        return stored->has_value() ? decode(**stored) : QList<SubsonicCustomHeader>{};
    });
}

QList<SubsonicCustomHeader> SubsonicHeadersStore::load() const
{
    return cache_.value();
}

QCoro::Task<Result<void>> SubsonicHeadersStore::save(QList<SubsonicCustomHeader> headers)
{
    const QList<SubsonicCustomHeader> clean = sanitised(headers);
    if (clean.isEmpty()) {
        co_return co_await clear();
    }
    // Done before the first suspension, so load() and apply() already use the new list while the
    // Keychain write is under way.
    cache_.remember(clean);
    QJsonArray array;
    for (const SubsonicCustomHeader& header : clean) {
        array.append(QJsonObject{{QStringLiteral("name"), header.name}, {QStringLiteral("value"), header.value}});
    }
    // The service name and the packed text are captured by value, so the job does not refer to
    // this coroutine's locals from the Keychain's queue.
    co_return co_await KeychainStore::run([service = AppConfig::keychainService(),
                                           packed = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))] {
        return KeychainStore::save(service, QString::fromLatin1(account), packed);
    });
}

QCoro::Task<Result<void>> SubsonicHeadersStore::clear()
{
    cache_.remember({});
    co_return co_await KeychainStore::run(
        [service = AppConfig::keychainService()] { return KeychainStore::remove(service, QString::fromLatin1(account)); });
}

QMap<QString, QString> SubsonicHeadersStore::headerFields() const
{
    QMap<QString, QString> fields;
    for (const SubsonicCustomHeader& header : load()) {
        // No insert overwrites another, because the cached names are already distinct without
        // regard to case. The map orders by name, so the user's order is not kept here.
        fields.insert(header.name, header.value);
    }
    return fields;
}

void SubsonicHeadersStore::apply(QNetworkRequest& request) const
{
    const QMap<QString, QString> fields = headerFields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
}

} // namespace larkspin
