#pragma once

#include "core/async/Result.h"
#include "settings/SettingsPayload.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The settings document: what each key reads as and what a writer emits, plus
// the few file operations the settings store needs.
namespace larkspin::SettingsFile {

// Answers for the two keys whose absence is filled from outside the file.
// Each is asked only when its key is absent; an empty function counts as
// "not registered" and "no legacy value" respectively.
struct Fallbacks {
    std::function<bool()> loginItemEnabled;
    std::function<std::optional<bool>()> legacyRecentHistoryEnabled;
};

// Largest file the store will read; anything bigger is not a settings file.
inline constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// Fails ("decoding_error") for bytes that are not a JSON object or for a value
// of the wrong kind under a strict key. Tolerated values take their defaults.
Result<SettingsPayload> decode(const QByteArray& bytes, const Fallbacks& fallbacks = {});

// One compact JSON object with every key; a bookmark or milestone list that
// holds no value is left out.
QByteArray encode(const SettingsPayload& payload);

// The whole file (StoredDocument::read under kMaxBytes).
Result<QByteArray> readFile(const QString& path);

} // namespace larkspin::SettingsFile
