/*
 * Resolves the interface's symbol names to a codepoint and a font family. The rows are a
 * compile-time array, copied into a hash at the first lookup; from then on glyph(), text(),
 * family() and contains() all read that one hash. To draw a symbol a caller needs two answers for
 * the same name, text() for the character and family() for the font that holds its outlined or
 * filled form. loadFonts() has to register the fonts before those families can be drawn with, but
 * the lookups themselves work without it.
 */
#include "ui/chrome/SymbolCatalog.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>

#include <array>

namespace larkspin {

namespace {

// The rows fill these fields by position, so their order matters: name and source are both plain
// strings, and swapping them would still compile while breaking every lookup whose two names
// differ. Several names may share a codepoint, as "speedometer" and
// "gauge.with.dots.needle.33percent" do with 0xe9e4. Outlined and filled forms also share one:
// "heart" and "heart.fill" are both 0xe87d and differ only in the flag.
struct Row {
    const char* name;     // the interface's symbol name
    const char* source;   // the Material Symbols icon drawn for it
    char32_t codepoint;   // that icon's codepoint in the bundled fonts
    bool filled;          // drawn from the filled family
};

// scripts/make-symbol-font subsets the fonts to the codepoints listed here:
// after adding a row, run it to regenerate ui/chrome/fonts.
constexpr std::array rows{
    Row{"pin", "push_pin", 0xf10d, false},
    Row{"pin.fill", "push_pin", 0xf10d, true},
    Row{"music.mic", "mic", 0xe029, false},
    Row{"music.note.list", "queue_music", 0xe03d, false},
    Row{"shuffle", "shuffle", 0xe043, false},
    Row{"repeat", "repeat", 0xe040, false},
    Row{"repeat.1", "repeat_one", 0xe041, false},
    Row{"backward.end.fill", "skip_previous", 0xe045, true},
    Row{"forward.end.fill", "skip_next", 0xe044, true},
    Row{"forward.end", "skip_next", 0xe044, false},
    Row{"play.fill", "play_arrow", 0xe037, true},
    Row{"pause.fill", "pause", 0xe034, true},
    Row{"xmark.circle.fill", "cancel", 0xe5c9, true},
    Row{"xmark", "close", 0xe5cd, false},
    Row{"arrow.down.right.and.arrow.up.left", "close_fullscreen", 0xf1cf, false},
    Row{"arrow.up.left.and.arrow.down.right", "open_in_full", 0xf1ce, false},
    Row{"heart", "favorite", 0xe87d, false},
    Row{"heart.fill", "favorite", 0xe87d, true},
    Row{"play.rectangle", "smart_display", 0xf06a, false},
    Row{"music.note", "music_note", 0xe405, false},
    Row{"music.note.house", "library_music", 0xe030, false},
    Row{"waveform.circle", "graphic_eq", 0xe1b8, false},
    Row{"folder", "folder", 0xe2c7, false},
    Row{"magnifyingglass", "search", 0xe8b6, false},
    Row{"quote.bubble", "lyrics", 0xec0b, false},
    Row{"speaker.wave.2.fill", "volume_up", 0xe050, true},
    Row{"speaker.slash.fill", "volume_off", 0xe04f, true},
    // The volume read-out's steps; the icon set has no speaker with three waves.
    Row{"speaker.wave.1.fill", "volume_down", 0xe04d, true},
    Row{"speaker.wave.3.fill", "volume_up", 0xe050, true},
    Row{"gauge.with.dots.needle.33percent", "speed", 0xe9e4, false},
    Row{"speedometer", "speed", 0xe9e4, false},
    Row{"chevron.left", "chevron_left", 0xe5cb, false},
    Row{"chevron.right", "chevron_right", 0xe5cc, false},
    Row{"ellipsis", "more_horiz", 0xe5d3, false},
    Row{"gearshape.fill", "settings", 0xe8b8, true},
    Row{"macwindow", "web_asset", 0xe069, false},
    Row{"macbook", "laptop_mac", 0xe320, false},
    Row{"menubar.rectangle", "toolbar", 0xe9f7, false},
    Row{"display", "desktop_windows", 0xe30c, false},
    Row{"play.rectangle.fill", "smart_display", 0xf06a, true},
    Row{"server.rack", "dns", 0xe875, false},
    Row{"folder.fill", "folder", 0xe2c7, true},
    Row{"waveform.path", "show_chart", 0xe6e1, false},
    Row{"hand.draw", "gesture", 0xe155, false},
    Row{"keyboard", "keyboard", 0xe312, false},
    Row{"questionmark", "question_mark", 0xeb8b, false},
    Row{"checkmark.circle.fill", "check_circle", 0xe86c, true},
    Row{"arrow.uturn.backward", "undo", 0xe166, false},
    // The settings pages' rows, drawn with glyphs the fonts already hold.
    Row{"gearshape", "settings", 0xe8b8, false},
    Row{"playpause", "play_arrow", 0xe037, false},
    Row{"playpause.fill", "play_arrow", 0xe037, true},
    Row{"forward.fill", "skip_next", 0xe044, true},
    Row{"backward.fill", "skip_previous", 0xe045, true},
    Row{"waveform.and.mic", "mic", 0xe029, false},
    Row{"arrow.counterclockwise", "undo", 0xe166, false},
    Row{"questionmark.circle", "question_mark", 0xeb8b, false},
    Row{"waveform.path.ecg", "show_chart", 0xe6e1, false},
    Row{"menubar.dock.rectangle", "desktop_windows", 0xe30c, true},
    Row{"rectangle.3.group", "web_asset", 0xe069, true},
    Row{"rectangle.on.rectangle", "web_asset", 0xe069, false},
    Row{"text.quote", "lyrics", 0xec0b, false},
    Row{"arrow.clockwise", "refresh", 0xe5d5, false},
    Row{"arrow.down.circle", "arrow_circle_down", 0xf181, false},
    Row{"arrow.down.circle.fill", "arrow_circle_down", 0xf181, true},
    Row{"arrow.triangle.2.circlepath", "sync", 0xe627, false},
    Row{"character.textbox", "text_fields", 0xe262, false},
    Row{"chart.bar", "bar_chart", 0xe26b, false},
    Row{"checkmark.seal", "verified", 0xef76, false},
    Row{"checkmark.seal.fill", "verified", 0xef76, true},
    Row{"clock.arrow.circlepath", "history", 0xe8b3, false},
    Row{"doc.text", "description", 0xe873, false},
    Row{"dot.radiowaves.left.and.right", "sensors", 0xe51e, false},
    Row{"externaldrive.badge.minus", "delete_sweep", 0xe16c, false},
    Row{"flame", "local_fire_department", 0xef55, false},
    Row{"folder.badge.gearshape", "folder_managed", 0xf775, false},
    Row{"folder.badge.minus", "folder_off", 0xeb83, false},
    Row{"hand.tap", "touch_app", 0xe913, false},
    Row{"key", "key", 0xe73c, false},
    Row{"line.3.horizontal.decrease.circle", "filter_list", 0xe152, false},
    Row{"lock", "lock", 0xe899, false},
    Row{"lock.shield", "security", 0xe32a, false},
    Row{"lock.trianglebadge.exclamationmark", "gpp_maybe", 0xf014, false},
    Row{"menubar.arrow.down.rectangle", "vertical_align_bottom", 0xe258, false},
    Row{"number", "tag", 0xe9ef, false},
    Row{"paintpalette", "palette", 0xe40a, false},
    Row{"person", "person", 0xf0d3, false},
    Row{"person.crop.circle.badge.questionmark", "contact_support", 0xe94c, false},
    Row{"photo", "image", 0xe3f4, false},
    Row{"power", "power_settings_new", 0xf8c7, false},
    Row{"power.circle", "power_settings_new", 0xf8c7, false},
    Row{"shield.lefthalf.filled", "shield", 0xe9e0, true},
    Row{"sparkles", "auto_awesome", 0xe65f, false},
    Row{"sparkles.rectangle.stack", "auto_awesome_motion", 0xe661, false},
    Row{"text.badge.checkmark", "spellcheck", 0xe8ce, false},
    Row{"text.line.first.and.arrowtriangle.forward", "text_rotation_none", 0xe93f, false},
    Row{"xmark.circle", "cancel", 0xe5c9, false},
    // Drawn with the glyph already bundled for clearing the cache.
    Row{"trash", "delete_sweep", 0xe16c, false},
    // The account and source pages' rows, with glyphs already bundled.
    Row{"safari", "web_asset", 0xe069, false},
    Row{"globe", "web_asset", 0xe069, false},
    Row{"macwindow.on.rectangle", "web_asset", 0xe069, true},
    Row{"play.rectangle.on.rectangle", "smart_display", 0xf06a, false},
    Row{"bolt.horizontal.circle", "speed", 0xe9e4, false},
    Row{"person.crop.circle", "person", 0xf0d3, false},
    Row{"person.crop.circle.fill.badge.checkmark", "person", 0xf0d3, true},
    Row{"tray.and.arrow.up", "sync", 0xe627, false},
    Row{"app.dashed", "auto_awesome_motion", 0xe661, false},
    Row{"moon.zzz", "power_settings_new", 0xf8c7, false},
    // The Safari setup guide's miniature Safari.
    Row{"checkmark", "check", 0xe5ca, false},
    Row{"circle", "circle", 0xef4a, false},
    Row{"puzzlepiece.extension", "extension", 0xe87b, false},
    Row{"square.on.square", "filter_none", 0xe3e0, false},
    Row{"hand.raised", "front_hand", 0xe769, false},
    Row{"gearshape.2", "settings_applications", 0xe8b9, false},
    Row{"gearshape.2.fill", "settings_applications", 0xe8b9, true},
    Row{"play.rectangle.on.rectangle.fill", "video_library", 0xe04a, true},
    // The library page's rows and header.
    Row{"play", "play_arrow", 0xe037, false},
    Row{"pause", "pause", 0xe034, false},
    Row{"chevron.down", "expand_more", 0xe5cf, false},
    // The lyrics pane's expand and collapse handles and its sleep timer.
    Row{"chevron.compact.down", "expand_more", 0xe5cf, false},
    Row{"chevron.compact.up", "expand_less", 0xe5ce, false},
    Row{"timer", "timer", 0xe425, false},
    Row{"heart.slash", "heart_broken", 0xeac2, false},
    Row{"hand.thumbsup.fill", "thumb_up", 0xe8dc, true},
    Row{"chart.bar.fill", "bar_chart", 0xe26b, true},
    Row{"text.line.last.and.arrowtriangle.forward", "playlist_add", 0xe03b, false},
    Row{"minus.circle", "do_not_disturb_on", 0xf08f, false},
    Row{"square.stack", "stacks", 0xf500, false},
    Row{"rectangle.portrait.and.arrow.right", "logout", 0xe9ba, false},
    Row{"clock.badge.xmark", "history_toggle_off", 0xf17d, false},
    Row{"exclamationmark.arrow.circlepath", "sync_problem", 0xe629, false},
    Row{"battery.50", "battery_horiz_050", 0xf8af, false},
    Row{"leaf", "eco", 0xea35, false},
    Row{"display.2", "tv_displays", 0xf3ec, false},
    Row{"eye.slash", "visibility_off", 0xe8f5, false},
    Row{"rectangle.dashed", "select", 0xf74d, false},
    Row{"align.vertical.center", "vertical_align_center", 0xe259, false},
    Row{"line.3.horizontal", "menu", 0xe5d2, false},
    Row{"waveform", "graphic_eq", 0xe1b8, false},
    Row{"textformat", "text_fields", 0xe262, false},
    // The About window's links and notes, with glyphs already bundled.
    Row{"lifepreserver", "question_mark", 0xeb8b, false},
    Row{"envelope", "contact_support", 0xe94c, false},
    Row{"music.quarternote.3", "music_note", 0xe405, false},
};

// The rows as a hash from name to glyph, built by the lambda on the first call and kept until the
// program ends. Names must be unique in the rows: inserting a name a second time replaces the
// first entry, so the later row would win without any message, while names() would still list
// both.
const QHash<QString, SymbolCatalog::Glyph>& table()
{
    static const QHash<QString, SymbolCatalog::Glyph> built = [] {
        QHash<QString, SymbolCatalog::Glyph> map;
        // Room for every row up front, so the hash need not grow while it is filled.
        map.reserve(static_cast<qsizetype>(rows.size()));
        for (const Row& row : rows)
            map.insert(QString::fromLatin1(row.name), {row.codepoint, row.filled});
        return map;
    }();
    return built;
}

} // namespace

SymbolCatalog::SymbolCatalog(QObject* parent)
    : QObject(parent)
{
}

// Constructed on the first call and destroyed at program exit, so it has no parent. The catalog
// keeps no data of its own, and any further instance gives the same answers.
SymbolCatalog& SymbolCatalog::shared()
{
    static SymbolCatalog instance;
    return instance;
}

// Finds a name by exact, case-sensitive match: "pin" gives 0xf10d outlined, "pin.fill" the same
// codepoint filled, and "Pin" gives nothing. An unknown name is an empty optional rather than a
// default Glyph, whose codepoint 0 could be mistaken for a real entry.
std::optional<SymbolCatalog::Glyph> SymbolCatalog::glyph(const QString& name)
{
    // Comparing this iterator with constEnd() from a second table() call is valid because both
    // calls return the same static hash.
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

// Reads the array and not the hash, so the names come out in the order of the rows; a QHash
// promises no order.
QStringList SymbolCatalog::names()
{
    QStringList all;
    all.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows)
        all.append(QString::fromLatin1(row.name));
    return all;
}

// Registers each .ttf file found in the application's resources. The files are found by listing
// the folder, so a further weight needs no change here, but a font with another extension would be
// passed over without turning the result false.
bool SymbolCatalog::loadFonts()
{
    const QDir dir(QStringLiteral(":/qt/qml/Larkspin/fonts"));
    const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files);
    // An empty or absent folder counts as failure; otherwise a loop over no files would report
    // success.
    bool allLoaded = !files.isEmpty();
    for (const QString& file : files) {
        // addApplicationFont returns -1 for a font it can't load. The loop goes on after that, so
        // one bad file doesn't keep the other weights from loading.
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0)
            allLoaded = false;
    }
    return allLoaded;
}

// The character to draw, which shows the right icon only in the font family() names for the same
// symbol. In another font the codepoint, which lies in Unicode's private use area, has no agreed
// meaning.
QString SymbolCatalog::text(const QString& name) const
{
    const auto found = glyph(name);
    if (!found)
        return {};
    const char32_t cp = found->codepoint;
    // The length 1 is required: cp is a single character with no terminating zero, and without a
    // length fromUcs4 would read on past it. The codepoints in the rows all lie below 0x10000, so
    // the result is one UTF-16 unit.
    return QString::fromUcs4(&cp, 1);
}

// Picks the font by the fill flag: "heart" gets the outline family and "heart.fill" the filled
// one. An unknown name also gets the outline family, so the result alone doesn't tell whether a
// symbol exists; text() is empty in that case.
QString SymbolCatalog::family(const QString& name) const
{
    const auto found = glyph(name);
    // The test for found comes first, so an empty optional is not dereferenced.
    return QString::fromLatin1(found && found->filled ? filledFamily : outlineFamily);
}

// Answers from the rows alone. A row added without rebuilding the fonts is reported as present
// here even though the fonts hold no glyph for it.
bool SymbolCatalog::contains(const QString& name) const
{
    return table().contains(name);
}

} // namespace larkspin
