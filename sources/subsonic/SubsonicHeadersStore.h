#pragma once

#include "core/async/Result.h"
#include "sources/subsonic/SubsonicCustomHeader.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class QNetworkRequest;

// The user's custom request headers, kept as one Keychain item (a JSON array
// of {"name","value"}) and cached for the run: the Keychain is read at most
// once. Every function may be called from any thread; the cache has its own
// lock and the Keychain is never called while it is held.
namespace larkspin::SubsonicHeadersStore {

inline constexpr char account[] = "subsonic_custom_headers_v1";
inline constexpr int maxHeaders = 16;
inline constexpr int maxNameLength = 128;
inline constexpr int maxValueLength = 4096;

// Hop-by-hop and framing headers the user may not set (lower case).
const QSet<QString>& reservedHeaderNames();

bool isValidName(const QString& name);
// No control character: nothing below U+0020 and no U+007F.
bool isValidValue(const QString& value);

// Both trimmed; none when the name or the value breaks a rule.
std::optional<SubsonicCustomHeader> sanitised(const QString& name, const QString& value);
// Valid entries in order, first of each case-insensitive name, at most 16.
QList<SubsonicCustomHeader> sanitised(const QList<SubsonicCustomHeader>& headers);

QList<SubsonicCustomHeader> load();
// Sanitises, stores and caches; an empty result deletes the item. The cache
// takes the list even when the Keychain write fails, and the failure is
// returned.
[[nodiscard]] Result<void> save(const QList<SubsonicCustomHeader>& headers);
Result<void> clear();

// Name (as stored) to value.
QMap<QString, QString> headerFields();
// Sets every stored header on the request, replacing values set earlier.
void apply(QNetworkRequest& request);

void resetForTesting();

} // namespace larkspin::SubsonicHeadersStore
