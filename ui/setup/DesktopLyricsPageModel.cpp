/*
 * Exposes the desktop-lyrics settings to QML as properties and drives the preview's singing demo.
 * A setter builds a changed copy and hands it to the store; the store's change signal then comes
 * back as changed, on which the bindings read again, so no choice is cached here. Hovering,
 * reduced motion and the chosen movement together decide whether the demo runs, and followDemo
 * must be called after any of them changes to start or stop the ticks.
 */
#include "ui/setup/DesktopLyricsPageModel.h"

#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "settings/SettingsStore.h"
#include "ui/setup/TextColourSwatch.h"

#include <chrono>

namespace larkspin {

namespace Controls = DesktopLyricsControlsPolicy;

namespace {

// A value missing from the list gives -1, which matches no menu entry.
template <typename Enum>
int menuIndexOf(const QList<Enum>& cases, Enum value)
{
    return static_cast<int>(cases.indexOf(value));
}

// The enum type picks the label overload, so labels come out in the same order as the indices.
template <typename Enum>
QStringList menuLabelsOf(const QList<Enum>& cases)
{
    QStringList out;
    for (Enum value : cases)
        out.append(Controls::label(value));
    return out;
}

QColor previewQColor(const DesktopLyricsColour& colour)
{
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue));
}

} // namespace

// hoverStart_ gets a valid time here but is read only while the demo runs, which needs a hover
// that sets it afresh.
DesktopLyricsPageModel::DesktopLyricsPageModel(SettingsStore& settings, DesktopLyricsEnergyStatus* energy,
                                               Clock& clock, QObject* parent)
    : QObject(parent), settings_(settings), energy_(energy), clock_(clock), hoverStart_(clock.now())
{
    connect(&settings_, &SettingsStore::desktopLyricsChanged, this, [this] {
        emit changed();
        // The movement may have just changed to or from Flow, which starts or stops the demo under
        // a resting pointer.
        followDemo();
    });
    // New conditions can change the movement note though no setting did, so they raise the same
    // signal.
    if (energy_)
        connect(energy_, &DesktopLyricsEnergyStatus::conditionsChanged, this, &DesktopLyricsPageModel::changed);
}

const DesktopLyricsSettings& DesktopLyricsPageModel::settings() const
{
    return settings_.desktopLyrics();
}

// Changes one field, named by a member pointer, in a copy of the current settings. An equal result
// is dropped, so a control that writes back the value it just read causes no store.
template <typename Field, typename Value>
void DesktopLyricsPageModel::write(Field field, Value value)
{
    DesktopLyricsSettings next = settings();
    next.*field = value;
    if (next != settings())
        settings_.setDesktopLyrics(next);
}

template <typename Enum>
void DesktopLyricsPageModel::pick(Enum DesktopLyricsSettings::*field, const QList<Enum>& cases, int index)
{
    // An index out of the menu's range (a stale or hand-made call) changes nothing.
    if (index >= 0 && index < cases.size())
        write(field, cases[index]);
}

// Each menu property uses the same list in both directions: the getter finds the stored case's
// index, and the setter goes through pick, which looks the case up again.
int DesktopLyricsPageModel::position() const { return menuIndexOf(Controls::positions(), settings().position); }
void DesktopLyricsPageModel::setPosition(int index)
{
    pick(&DesktopLyricsSettings::position, Controls::positions(), index);
}
int DesktopLyricsPageModel::currentLine() const
{
    return menuIndexOf(Controls::currentLines(), settings().currentLine);
}
void DesktopLyricsPageModel::setCurrentLine(int index)
{
    pick(&DesktopLyricsSettings::currentLine, Controls::currentLines(), index);
}
int DesktopLyricsPageModel::lineCount() const { return menuIndexOf(Controls::lineCounts(), settings().lineCount); }
void DesktopLyricsPageModel::setLineCount(int index)
{
    pick(&DesktopLyricsSettings::lineCount, Controls::lineCounts(), index);
}
int DesktopLyricsPageModel::movement() const { return menuIndexOf(Controls::movements(), settings().movement); }
void DesktopLyricsPageModel::setMovement(int index)
{
    pick(&DesktopLyricsSettings::movement, Controls::movements(), index);
}
int DesktopLyricsPageModel::textColour() const { return menuIndexOf(Controls::textColours(), settings().textColour); }
void DesktopLyricsPageModel::setTextColour(int index)
{
    pick(&DesktopLyricsSettings::textColour, Controls::textColours(), index);
}
int DesktopLyricsPageModel::fontStyle() const { return menuIndexOf(Controls::fontStyles(), settings().fontStyle); }
void DesktopLyricsPageModel::setFontStyle(int index)
{
    pick(&DesktopLyricsSettings::fontStyle, Controls::fontStyles(), index);
}
int DesktopLyricsPageModel::displays() const { return menuIndexOf(Controls::displayChoices(), settings().displays); }
void DesktopLyricsPageModel::setDisplays(int index)
{
    pick(&DesktopLyricsSettings::displays, Controls::displayChoices(), index);
}

// The switches have no menu list, so they go straight to write.
bool DesktopLyricsPageModel::isOn() const { return settings().isOn; }
void DesktopLyricsPageModel::setOn(bool on) { write(&DesktopLyricsSettings::isOn, on); }
bool DesktopLyricsPageModel::pausesOnBattery() const { return settings().pausesOnBattery; }
void DesktopLyricsPageModel::setPausesOnBattery(bool on) { write(&DesktopLyricsSettings::pausesOnBattery, on); }
bool DesktopLyricsPageModel::savesEnergyAutomatically() const { return settings().savesEnergyAutomatically; }
void DesktopLyricsPageModel::setSavesEnergyAutomatically(bool on)
{
    write(&DesktopLyricsSettings::savesEnergyAutomatically, on);
}
bool DesktopLyricsPageModel::hidesWhileMirroring() const { return settings().hidesWhileMirroring; }
void DesktopLyricsPageModel::setHidesWhileMirroring(bool on)
{
    write(&DesktopLyricsSettings::hidesWhileMirroring, on);
}

QStringList DesktopLyricsPageModel::positionLabels() { return menuLabelsOf(Controls::positions()); }
QStringList DesktopLyricsPageModel::currentLineLabels() { return menuLabelsOf(Controls::currentLines()); }
QStringList DesktopLyricsPageModel::lineCountLabels() { return menuLabelsOf(Controls::lineCounts()); }
QStringList DesktopLyricsPageModel::movementLabels() { return menuLabelsOf(Controls::movements()); }
QStringList DesktopLyricsPageModel::textColourLabels() { return menuLabelsOf(Controls::textColours()); }
QStringList DesktopLyricsPageModel::fontStyleLabels() { return menuLabelsOf(Controls::fontStyles()); }
QStringList DesktopLyricsPageModel::displaysLabels() { return menuLabelsOf(Controls::displayChoices()); }

QStringList DesktopLyricsPageModel::textColourIcons()
{
    const QString base = QStringLiteral("image://%1/").arg(QString::fromLatin1(TextColourSwatch::providerId));
    // Written out by hand, so these must stay in the order of Controls::textColours() or the icons
    // would sit beside the wrong labels.
    return {base + QStringLiteral("cover"), base + QStringLiteral("vivid"), base + QStringLiteral("white")};
}

QString DesktopLyricsPageModel::movementDescription() const
{
    return Controls::description(settings().movement);
}

QString DesktopLyricsPageModel::movementNote() const
{
    // The pointer is a QPointer, so this also covers a status object destroyed before the page.
    if (!energy_)
        return {};
    const auto note = DesktopLyricsControlsPolicy::movementNote(settings(), energy_->conditions());
    return note ? Controls::text(*note) : QString();
}

QStringList DesktopLyricsPageModel::previewLines() const { return Controls::shownLines(settings()); }
int DesktopLyricsPageModel::previewCurrentIndex() const { return Controls::currentIndex(settings()); }

// One opacity per shown line, so index i here belongs to previewLines()[i].
QVariantList DesktopLyricsPageModel::previewOpacities() const
{
    QVariantList out;
    for (int i = 0; i < DesktopLyricsControlsPolicy::lineCount(settings().lineCount); ++i)
        out.append(Controls::lineOpacity(settings(), i));
    return out;
}

double DesktopLyricsPageModel::previewStackHeight() const { return Controls::stackHeight(settings(), metrics_); }
double DesktopLyricsPageModel::previewStackOpacity() const { return Controls::stackOpacity(settings()); }
double DesktopLyricsPageModel::previewBlur() const { return Controls::blurRadius(settings()); }
QColor DesktopLyricsPageModel::previewTextColour() { return previewQColor(Controls::warmWhite); }
QColor DesktopLyricsPageModel::previewSungColour() const { return previewQColor(Controls::sungColour(settings())); }
bool DesktopLyricsPageModel::previewSerif() const { return settings().fontStyle == DesktopLyricsFontStyle::serif; }
QString DesktopLyricsPageModel::previewLabel() const { return Controls::spokenLabel(settings()); }

// Uses the same metrics and card height that QML reads from this object, so the drawn stack and
// the computed offset agree.
double DesktopLyricsPageModel::previewStackTop() const
{
    return Controls::stackTop(settings(), metrics_, previewCardHeight());
}

void DesktopLyricsPageModel::setPreviewHovered(bool hovered)
{
    // A repeated value must not reset the start time, or the loop would jump back to the first
    // word.
    if (hovered == hovered_)
        return;
    // Every new entry starts the loop again from the first word.
    if (hovered)
        hoverStart_ = clock_.now();
    // The flag is set before followDemo, which reads it through demoRunning, and the signal comes
    // last so that listeners see the finished state.
    hovered_ = hovered;
    followDemo();
    emit previewFillChanged();
}

// Leaves hoverStart_ alone: turning reduced motion off under a resting pointer joins the loop
// where the clock has it by then, not at the first word.
void DesktopLyricsPageModel::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    followDemo();
    emit previewFillChanged();
}

bool DesktopLyricsPageModel::demoRunning() const
{
    return Controls::demoRuns(settings(), hovered_, reduceMotion_);
}

// Derived from the time since the pointer entered, not from a count of ticks, so a late tick skips
// ahead instead of slowing the song.
double DesktopLyricsPageModel::previewFill() const
{
    if (!demoRunning())
        return Controls::restingFill(settings());
    const std::chrono::duration<double> elapsed = clock_.now() - hoverStart_;
    return Controls::demoFill(elapsed.count());
}

void DesktopLyricsPageModel::followDemo()
{
    if (!demoRunning()) {
        ticking_.cancel();
        return;
    }
    // A pending tick is kept: starting a new one on every settings change would push the next
    // frame back each time.
    if (!ticking_.isActive())
        ticking_ = clock_.after(demoTick, [this] { tick(); });
}

void DesktopLyricsPageModel::tick()
{
    // Ends the chain if the demo stopped since this tick was set.
    if (!demoRunning())
        return;
    // Each timer fires one tick, so the next is set here. It is set before the signal so that a
    // listener that stops the demo cancels it through followDemo.
    ticking_ = clock_.after(demoTick, [this] { tick(); });
    emit previewFillChanged();
}

} // namespace larkspin
