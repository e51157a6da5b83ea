/*
 * Converts the map of custom chords to a JSON object and back, leaving the form of a single chord
 * to HotKeyChord.
 */
#include "shortcuts/ShortcutOverrides.h"

#include "core/json/JsonRead.h"

namespace larkspin {

QJsonObject shortcutOverridesToJson(const ShortcutOverrides& overrides)
{
    QJsonObject object;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    return object;
}

Result<DecodedShortcutOverrides> shortcutOverridesFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("Stored shortcuts must be a JSON object."));
    DecodedShortcutOverrides decoded;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Three entries of which one does not decode give two overrides and a skipped count of 1;
        // the call still succeeds.
        if (auto chord = HotKeyChord::fromJson(it.value()))
            decoded.overrides.insert(it.key(), *chord);
        else
            ++decoded.skipped;
    }
    return decoded;
}

} // namespace larkspin
