#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The one table from the interface's symbol names ("pin.fill") to glyphs of
// the bundled symbol fonts (ui/chrome/fonts, built by scripts/make-symbol-font
// from the rows in SymbolCatalog.cpp). A symbol is a codepoint plus the fill
// variant to draw it with: outlined and filled glyphs live in two families.
// QML draws symbols only through Symbol.qml, which asks this table.
class SymbolCatalog : public QObject {
    Q_OBJECT

public:
    struct Glyph {
        char32_t codepoint = 0;
        bool filled = false;
    };

    // Family names of the two bundled fonts (each holds several weights).
    static constexpr const char* outlineFamily = "Larkspin Symbols";
    static constexpr const char* filledFamily = "Larkspin Symbols Fill";

    explicit SymbolCatalog(QObject* parent = nullptr);

    static SymbolCatalog& shared();

    static std::optional<Glyph> glyph(const QString& name);
    static QStringList names();

    // Adds the bundled fonts to the application's font database; true when
    // every file loaded. Needs a QGuiApplication.
    static bool loadFonts();

    // For Symbol.qml: the glyph as a one-character string ("" when unknown)
    // and the family to draw it with.
    Q_INVOKABLE QString text(const QString& name) const;
    Q_INVOKABLE QString family(const QString& name) const;
    Q_INVOKABLE bool contains(const QString& name) const;
};

} // namespace larkspin
