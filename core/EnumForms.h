#pragma once

#include "core/json/JsonRead.h"

#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

// Lookup between the cases of a text-backed enumeration and their stored
// string forms. Matching is exact: no trimming, letter case significant.
namespace larkspin::EnumForms {

template <typename E, std::size_t N>
using Table = std::array<std::pair<E, QLatin1String>, N>;

template <typename E, std::size_t N>
QString toText(const Table<E, N>& table, E value)
{
    for (const auto& [c, form] : table) {
        if (c == value) {
            return QString(form);
        }
    }
    return QString(table.front().second);
}

template <typename E, std::size_t N>
std::optional<E> fromText(const Table<E, N>& table, QStringView text)
{
    for (const auto& [c, form] : table) {
        if (text == form) {
            return c;
        }
    }
    return std::nullopt;
}

template <typename E, std::size_t N>
std::array<E, N> cases(const Table<E, N>& table)
{
    std::array<E, N> all{};
    for (std::size_t i = 0; i < N; ++i) {
        all[i] = table[i].first;
    }
    return all;
}

// A JSON string holding one of the forms; anything else is a decoding error
// whose message names `noun` ("a playback source").
template <typename E, std::size_t N>
Result<E> fromJson(const Table<E, N>& table, const QJsonValue& value, const QString& noun)
{
    if (!value.isString()) {
        return fail(JsonRead::kDecodingError,
                    QStringLiteral("Expected %1 as text, found %2.").arg(noun, JsonRead::kindName(value)));
    }
    const QString text = value.toString();
    if (auto c = fromText(table, text)) {
        return *c;
    }
    return fail(JsonRead::kDecodingError, QStringLiteral("\"%1\" is not %2.").arg(text.left(64), noun));
}

} // namespace larkspin::EnumForms
