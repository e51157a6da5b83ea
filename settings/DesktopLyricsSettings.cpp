/*
 * Turns the desktop-lyrics settings into a JSON object and back. Both directions share one table
 * for each text-backed enum, so a case is written and read under the same name. Reading goes field
 * by field, and a field without a usable value takes its default, so a partly damaged record still
 * gives a complete struct.
 */
#include "settings/DesktopLyricsSettings.h"

#include "core/EnumForms.h"
#include "core/json/ObjectReader.h"

namespace larkspin {

namespace {

// In these tables, changing a text makes records stored under the old one read as the default. A
// new case needs a row and a larger table size.
constexpr EnumForms::Table<DesktopLyricsPosition, 3> kPositions = {{
    std::pair{DesktopLyricsPosition::centre, QLatin1String("centre")},
    std::pair{DesktopLyricsPosition::lower, QLatin1String("lower")},
    std::pair{DesktopLyricsPosition::upper, QLatin1String("upper")},
}};
constexpr EnumForms::Table<DesktopLyricsMovement, 3> kMovements = {{
    std::pair{DesktopLyricsMovement::flow, QLatin1String("flow")},
    std::pair{DesktopLyricsMovement::focus, QLatin1String("focus")},
    std::pair{DesktopLyricsMovement::still, QLatin1String("still")},
}};
constexpr EnumForms::Table<DesktopLyricsDisplays, 2> kDisplays = {{
    std::pair{DesktopLyricsDisplays::main, QLatin1String("main")},
    std::pair{DesktopLyricsDisplays::all, QLatin1String("all")},
}};
constexpr EnumForms::Table<DesktopLyricsTextColour, 3> kTextColours = {{
    std::pair{DesktopLyricsTextColour::cover, QLatin1String("cover")},
    std::pair{DesktopLyricsTextColour::vivid, QLatin1String("vivid")},
    std::pair{DesktopLyricsTextColour::white, QLatin1String("white")},
}};
constexpr EnumForms::Table<DesktopLyricsCurrentLine, 2> kCurrentLines = {{
    std::pair{DesktopLyricsCurrentLine::middle, QLatin1String("middle")},
    std::pair{DesktopLyricsCurrentLine::top, QLatin1String("top")},
}};
constexpr EnumForms::Table<DesktopLyricsFontStyle, 2> kFontStyles = {{
    std::pair{DesktopLyricsFontStyle::serif, QLatin1String("serif")},
    std::pair{DesktopLyricsFontStyle::sans, QLatin1String("sans")},
}};

// The fallback is used both when the reader gives no text and when the table has no such text. For
// position, "lower" gives lower, while "top" belongs to another table and gives centre.
template <typename E, std::size_t N>
E caseOr(const JsonRead::ObjectReader& reader, const char* key, const EnumForms::Table<E, N>& table, E fallback)
{
    const std::optional<QString> text = reader.lenientText(key);
    return text ? EnumForms::fromText(table, *text).value_or(fallback) : fallback;
}

} // namespace

QJsonObject toJson(const DesktopLyricsSettings& s)
{
    // lineCount is written as the enum's own value, 3 or 5, so renumbering that enum would change
    // the stored form.
    return QJsonObject{
        {QStringLiteral("isOn"), s.isOn},
        {QStringLiteral("position"), EnumForms::toText(kPositions, s.position)},
        {QStringLiteral("movement"), EnumForms::toText(kMovements, s.movement)},
        {QStringLiteral("pausesOnBattery"), s.pausesOnBattery},
        {QStringLiteral("savesEnergyAutomatically"), s.savesEnergyAutomatically},
        {QStringLiteral("displays"), EnumForms::toText(kDisplays, s.displays)},
        {QStringLiteral("hidesWhileMirroring"), s.hidesWhileMirroring},
        {QStringLiteral("textColour"), EnumForms::toText(kTextColours, s.textColour)},
        {QStringLiteral("currentLine"), EnumForms::toText(kCurrentLines, s.currentLine)},
        {QStringLiteral("lineCount"), static_cast<int>(s.lineCount)},
        {QStringLiteral("fontStyle"), EnumForms::toText(kFontStyles, s.fontStyle)},
    };
}

std::optional<DesktopLyricsSettings> desktopLyricsSettingsFromJson(const QJsonValue& value)
{
    // Only an object is a record; inside it, a value of another kind keeps
    // that setting's default instead of refusing the rest.
    const Result<std::optional<QJsonObject>> object = JsonRead::object(value);
    // The read can fail, or succeed without holding an object; both end here with no value.
    if (!object || !*object) {
        return std::nullopt;
    }
    const JsonRead::ObjectReader o(**object);
    // An untouched default struct supplies the fallbacks, so they are stated only in the header,
    // apart from lineCount's, which is written out below.
    const DesktopLyricsSettings d;
    DesktopLyricsSettings s;
    s.isOn = o.lenientFlag("isOn").value_or(d.isOn);
    s.position = caseOr(o, "position", kPositions, d.position);
    s.movement = caseOr(o, "movement", kMovements, d.movement);
    s.pausesOnBattery = o.lenientFlag("pausesOnBattery").value_or(d.pausesOnBattery);
    // value_or replaces only a missing flag: a stored false stays false although the default is
    // true.
    s.savesEnergyAutomatically = o.lenientFlag("savesEnergyAutomatically").value_or(d.savesEnergyAutomatically);
    s.displays = caseOr(o, "displays", kDisplays, d.displays);
    s.hidesWhileMirroring = o.lenientFlag("hidesWhileMirroring").value_or(d.hidesWhileMirroring);
    s.textColour = caseOr(o, "textColour", kTextColours, d.textColour);
    s.currentLine = caseOr(o, "currentLine", kCurrentLines, d.currentLine);
    // Only the integer 3 means three lines; every other value keeps five.
    s.lineCount = o.lenientNumber("lineCount") == 3.0 ? DesktopLyricsLineCount::three : DesktopLyricsLineCount::five;
    s.fontStyle = caseOr(o, "fontStyle", kFontStyles, d.fontStyle);
    return s;
}

} // namespace larkspin
