/*
 * Makes the panel's C++ types known to QML and wraps two sets of pure policy functions in
 * singleton objects that QML can call. The wrappers hold no state: each call turns QML's strings,
 * flags and numbers into the policy's enums and optionals, asks the policy, and turns the answer
 * back into strings, numbers or maps. registerPanelTypes() ties them to their QML names. The
 * wrapper classes are declared in this source file, which is why its moc output is included at the
 * very end.
 */
#include "ui/panel/PanelTypes.h"

#include "ui/panel/ArtworkLyricsOverlayPolicy.h"
#include "ui/panel/CreepPacing.h"
#include "ui/panel/DesktopLyricsButtonPolicy.h"
#include "ui/panel/LevelBarsMotion.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/MotionArtworkVideo.h"
#include "ui/panel/PanelFrameReport.h"

#include <QVariantMap>
#include <QtQml/qqml.h>

namespace larkspin {

namespace {

// QML's door to ArtworkLyricsOverlayPolicy. The status line is present when
// `hasStatusLine` holds, whatever its text; the lyrics status is its string form.
class ArtworkLyricsQml : public QObject {
    Q_OBJECT
    Q_PROPERTY(double springResponse READ springResponse CONSTANT)
    Q_PROPERTY(double springDampingFraction READ springDampingFraction CONSTANT)
    Q_PROPERTY(int songSwapMs READ songSwapMs CONSTANT)
public:
    using QObject::QObject;
    // The three values are declared CONSTANT, so a QML binding reads them without a change signal;
    // they must stay fixed while the program runs.
    static double springResponse() { return ArtworkLyricsOverlayPolicy::springResponse; }
    static double springDampingFraction() { return ArtworkLyricsOverlayPolicy::springDampingFraction; }
    static int songSwapMs() { return ArtworkLyricsOverlayPolicy::songSwapMs; }

    Q_INVOKABLE bool showsLines(bool hasStatusLine, int lineCount) const
    {
        // Only the flag of the content is read here, so both texts are passed empty; whether there
        // is a status line and how many lines there are is what the caller supplies.
        return content(hasStatusLine, QString(), lineCount, QString()).showsLines;
    }
    Q_INVOKABLE QString sentence(bool hasStatusLine, const QString& statusLine, int lineCount,
                                 const QString& status) const
    {
        return content(hasStatusLine, statusLine, lineCount, status).sentence;
    }
    Q_INVOKABLE QString identity(bool hasSongKey, const QString& songKey) const
    {
        // The flag keeps a song without a key apart from one whose key is an empty text, a
        // difference a plain QString argument from QML would not carry reliably.
        return ArtworkLyricsOverlayPolicy::identity(hasSongKey ? std::optional(songKey) : std::nullopt);
    }
    // {wipe, opacity, scale}
    Q_INVOKABLE QVariantMap rowStyle(bool isSynced, int index, int activeIndex) const
    {
        const auto style = ArtworkLyricsOverlayPolicy::rowStyle(isSynced, index, activeIndex);
        // The form is narrowed to one boolean: any form other than wipe reads as false. The keys
        // are what QML looks up by name, so renaming one breaks its readers without a compile
        // error.
        return {{QStringLiteral("wipe"), style.form == ArtworkLyricsOverlayPolicy::RowForm::wipe},
                {QStringLiteral("opacity"), style.opacity},
                {QStringLiteral("scale"), style.scale}};
    }
    Q_INVOKABLE QString displayText(const QString& text) const
    {
        return ArtworkLyricsOverlayPolicy::displayText(text);
    }
    // "none", "instant" or "spring".
    Q_INVOKABLE QString scrollOnActiveChange(int activeIndex, int lineCount, bool reduceMotion) const
    {
        // The switch names each form and has no default, so a compiler can warn when a form is
        // added. "none" leaves through the break and shares the last return, which also answers
        // for a value outside the enum.
        switch (ArtworkLyricsOverlayPolicy::scrollOnActiveChange(activeIndex, lineCount, reduceMotion)) {
        case ArtworkLyricsOverlayPolicy::Scroll::instant:
            return QStringLiteral("instant");
        case ArtworkLyricsOverlayPolicy::Scroll::spring:
            return QStringLiteral("spring");
        case ArtworkLyricsOverlayPolicy::Scroll::none:
            break;
        }
        return QStringLiteral("none");
    }
    // QML may leave out the band and then gets the policy's own fadeBand.
    Q_INVOKABLE double edgeFade(double y, double height,
                                double band = ArtworkLyricsOverlayPolicy::fadeBand) const
    {
        return ArtworkLyricsOverlayPolicy::edgeFade(y, height, band);
    }
    Q_INVOKABLE double centredContentY(double rowY, double rowHeight, double viewHeight, double originY,
                                       double contentHeight) const
    {
        return ArtworkLyricsOverlayPolicy::centredContentY(rowY, rowHeight, viewHeight, originY, contentHeight);
    }
    // -1 without lines.
    Q_INVOKABLE int firstAppearanceRow(int activeIndex, int lineCount) const
    {
        // The missing row becomes -1 because an int property in QML has no empty value; callers
        // must test for it before using the row as an index.
        return int(ArtworkLyricsOverlayPolicy::firstAppearanceRow(activeIndex, lineCount).value_or(-1));
    }

private:
    // The shared step behind showsLines() and sentence(), so both judge the same content. The flag
    // decides whether the policy sees a status line at all: with it false, the text is dropped
    // even if it is not empty. A status name that does not parse counts as idle.
    static ArtworkLyricsOverlayPolicy::Content content(bool hasStatusLine, const QString& statusLine, int lineCount,
                                                       const QString& status)
    {
        return ArtworkLyricsOverlayPolicy::content(hasStatusLine ? std::optional(statusLine) : std::nullopt,
                                                   lineCount,
                                                   lyricsStatusFromString(status).value_or(LyricsStatus::idle));
    }
};

// QML's door to DesktopLyricsControlsPolicy: the button's state by its name
// ("off", "on", "onHidden", "absent") and the surface by its name ("artwork",
// "compact", "lyrics"). An unknown name reads as absent, an unknown style as
// the lyrics pane's.
class DesktopLyricsButtonsQml : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // {present, opacity, lit, shadowed}
    Q_INVOKABLE QVariantMap look(const QString& state, const QString& style) const
    {
        namespace P = DesktopLyricsControlsPolicy;
        const P::Style s = P::styleFromString(style).value_or(P::Style::lyrics);
        // Both names are resolved before the policy is asked, so a misspelt state ends as an
        // absent button rather than an error.
        const auto kind = P::buttonKindFromString(state).value_or(DesktopLyricsPolicy::PlayerButton::Kind::absent);
        const std::optional<P::ButtonLook> look = P::buttonLook(kind, s);
        if (!look) {
            // The absent button's map has the same keys as the present one, so a binding on
            // opacity gets 0.0 and not undefined.
            return {{QStringLiteral("present"), false}, {QStringLiteral("opacity"), 0.0},
                    {QStringLiteral("lit"), false}, {QStringLiteral("shadowed"), false}};
        }
        // The shadow depends on the look and the surface together, so it is worked out here and is
        // not a field of the look.
        return {{QStringLiteral("present"), true},
                {QStringLiteral("opacity"), look->opacity},
                {QStringLiteral("lit"), look->isLit},
                {QStringLiteral("shadowed"), P::carriesBareGlyphShadow(*look, s)}};
    }
    // {glyphSize, frame, capsuleInset, haloDiameter, chipWeight}
    Q_INVOKABLE QVariantMap metrics(const QString& style) const
    {
        namespace P = DesktopLyricsControlsPolicy;
        const P::Metrics m = P::metrics(P::styleFromString(style).value_or(P::Style::lyrics));
        // The weight crosses as text while the other metrics cross as they are.
        return {{QStringLiteral("glyphSize"), m.glyphSize},
                {QStringLiteral("frame"), m.frame},
                {QStringLiteral("capsuleInset"), m.capsuleInset},
                {QStringLiteral("haloDiameter"), m.haloDiameter},
                {QStringLiteral("chipWeight"), QString::fromLatin1(m.chipWeight)}};
    }
};

} // namespace

void registerPanelTypes()
{
    // The module takes no registrations once an engine has imported it.
    static bool registered = false;
    // A second call returns here and registers nothing. The flag is a plain bool without a lock,
    // so calls must not overlap on different threads.
    if (registered) {
        return;
    }
    registered = true;
    // QML can name this type, for example for a typed property, but cannot create one; the text is
    // the error shown when it tries.
    qmlRegisterUncreatableType<MiniPlayerModel>("Larkspin", 1, 0, "MiniPlayerModel",
                                                QStringLiteral("The panel's model comes from the application"));
    qmlRegisterType<MotionArtworkVideo>("Larkspin", 1, 0, "MotionArtworkVideo");
    qmlRegisterType<LevelBarsMotion>("Larkspin", 1, 0, "LevelBarsMotion");
    qmlRegisterType<CreepPacing>("Larkspin", 1, 0, "CreepPacing");
    // The function runs when an engine first needs the singleton, not at registration, so the
    // environment variable is read at that moment. It only has to be set; its value is not looked
    // at. The engine owns the object returned, as it does for the two singletons below.
    qmlRegisterSingletonType<PanelFrameReport>("Larkspin", 1, 0, "PanelFrameReport", [](QQmlEngine*, QJSEngine*) {
        return new PanelFrameReport(qEnvironmentVariableIsSet("LARKSPIN_REPORT_PANEL_FRAMES"));
    });
    qmlRegisterSingletonType<ArtworkLyricsQml>("Larkspin", 1, 0, "ArtworkLyrics",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* { return new ArtworkLyricsQml; });
    qmlRegisterSingletonType<DesktopLyricsButtonsQml>(
        "Larkspin", 1, 0, "DesktopLyricsButtons",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DesktopLyricsButtonsQml; });
}

} // namespace larkspin

#include "PanelTypes.moc"
