#pragma once

#include "signin/KeychainCache.h"
#include "core/async/Result.h"
#include "sources/subsonic/SubsonicCustomHeader.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class QNetworkRequest;

namespace larkspin {

// The user's custom request headers, kept as one Keychain item (a JSON array
// of {"name","value"}) and cached by this object for the run: restore()
// reads the Keychain once. The composition root owns the one the
// application uses. The cache may be read from any thread (it has its own
// lock); the Keychain is read and written on its own queue, and the
// functions that reach it are called on the main thread.
class SubsonicHeadersStore {
public:
    static constexpr char account[] = "subsonic_custom_headers_v1";
    static constexpr int maxHeaders = 16;
    static constexpr int maxNameLength = 128;
    static constexpr int maxValueLength = 4096;

    // Hop-by-hop and framing headers the user may not set (lower case).
    static const QSet<QString>& reservedHeaderNames();

    static bool isValidName(const QString& name);
    // No control character: nothing below U+0020 and no U+007F.
    static bool isValidValue(const QString& value);

    // Both trimmed; none when the name or the value breaks a rule.
    static std::optional<SubsonicCustomHeader> sanitised(const QString& name, const QString& value);
    // Valid entries in order, first of each case-insensitive name, at most 16.
    static QList<SubsonicCustomHeader> sanitised(const QList<SubsonicCustomHeader>& headers);

    // Reads the item into the cache unless it is there already. A Keychain
    // that cannot be read is an error and leaves the cache unread; an
    // unparsable item counts as no headers.
    QCoro::Task<Result<void>> restore();
    // The cached headers; none before restore().
    QList<SubsonicCustomHeader> load() const;
    // Sanitises and caches at once, then stores; an empty result deletes the
    // item. The cache keeps the list when the Keychain write fails, and the
    // failure is returned.
    [[nodiscard]] QCoro::Task<Result<void>> save(QList<SubsonicCustomHeader> headers);
    QCoro::Task<Result<void>> clear();

    // Name (as stored) to value.
    QMap<QString, QString> headerFields() const;
    // Sets every stored header on the request, replacing values set earlier.
    void apply(QNetworkRequest& request) const;

private:
    KeychainCache<QList<SubsonicCustomHeader>> cache_;
};

} // namespace larkspin
