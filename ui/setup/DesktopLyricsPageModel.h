#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/async/Clock.h"
#include "settings/DesktopLyricsSettings.h"
#include "ui/setup/DesktopLyricsControlsPolicy.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

namespace larkspin {

class DesktopLyricsEnergyStatus;
class SettingsStore;

// The Desktop settings page: every desktop-lyrics choice, read from and
// written straight to the settings object (which stores each change at
// once), the note that explains an energy rule overriding the chosen
// movement, and what the miniature desktop draws. A menu's choice is the
// index of its case in menu order. The preview's demo (the current line
// singing while the pointer rests on the card) ticks on the clock at most 30
// times a second, only while it runs. Main thread.
class DesktopLyricsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn WRITE setOn NOTIFY changed)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(int currentLine READ currentLine WRITE setCurrentLine NOTIFY changed)
    Q_PROPERTY(int lineCount READ lineCount WRITE setLineCount NOTIFY changed)
    Q_PROPERTY(int movement READ movement WRITE setMovement NOTIFY changed)
    Q_PROPERTY(int textColour READ textColour WRITE setTextColour NOTIFY changed)
    Q_PROPERTY(int fontStyle READ fontStyle WRITE setFontStyle NOTIFY changed)
    Q_PROPERTY(int displays READ displays WRITE setDisplays NOTIFY changed)
    Q_PROPERTY(bool pausesOnBattery READ pausesOnBattery WRITE setPausesOnBattery NOTIFY changed)
    Q_PROPERTY(bool savesEnergyAutomatically READ savesEnergyAutomatically WRITE setSavesEnergyAutomatically
                   NOTIFY changed)
    Q_PROPERTY(bool hidesWhileMirroring READ hidesWhileMirroring WRITE setHidesWhileMirroring NOTIFY changed)
    Q_PROPERTY(QStringList positionLabels READ positionLabels CONSTANT)
    Q_PROPERTY(QStringList currentLineLabels READ currentLineLabels CONSTANT)
    Q_PROPERTY(QStringList lineCountLabels READ lineCountLabels CONSTANT)
    Q_PROPERTY(QStringList movementLabels READ movementLabels CONSTANT)
    Q_PROPERTY(QStringList textColourLabels READ textColourLabels CONSTANT)
    // The text-colour menu's icons, in its order.
    Q_PROPERTY(QStringList textColourIcons READ textColourIcons CONSTANT)
    Q_PROPERTY(QStringList fontStyleLabels READ fontStyleLabels CONSTANT)
    Q_PROPERTY(QStringList displaysLabels READ displaysLabels CONSTANT)
    Q_PROPERTY(QString movementDescription READ movementDescription NOTIFY changed)
    // Empty when there is no note.
    Q_PROPERTY(QString movementNote READ movementNote NOTIFY changed)

    Q_PROPERTY(double menuBarHeight READ menuBarHeight CONSTANT)
    Q_PROPERTY(double panelHeight READ panelHeight CONSTANT)
    Q_PROPERTY(double playingSize READ playingSize CONSTANT)
    Q_PROPERTY(double otherSize READ otherSize CONSTANT)
    Q_PROPERTY(double pitch READ pitch CONSTANT)
    Q_PROPERTY(double previewCardHeight READ previewCardHeight CONSTANT)
    // From the card's top edge.
    Q_PROPERTY(double previewStackTop READ previewStackTop NOTIFY changed)
    Q_PROPERTY(QStringList previewLines READ previewLines NOTIFY changed)
    Q_PROPERTY(int previewCurrentIndex READ previewCurrentIndex NOTIFY changed)
    Q_PROPERTY(QVariantList previewOpacities READ previewOpacities NOTIFY changed)
    Q_PROPERTY(double previewStackHeight READ previewStackHeight NOTIFY changed)
    Q_PROPERTY(double previewStackOpacity READ previewStackOpacity NOTIFY changed)
    Q_PROPERTY(double previewBlur READ previewBlur NOTIFY changed)
    Q_PROPERTY(QColor previewTextColour READ previewTextColour CONSTANT)
    Q_PROPERTY(QColor previewSungColour READ previewSungColour NOTIFY changed)
    Q_PROPERTY(bool previewSerif READ previewSerif NOTIFY changed)
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY changed)
    // The pointer rests on the card; reduce motion stops the demo.
    Q_PROPERTY(bool previewHovered READ previewHovered WRITE setPreviewHovered NOTIFY previewFillChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY previewFillChanged)
    Q_PROPERTY(bool demoRunning READ demoRunning NOTIFY previewFillChanged)
    Q_PROPERTY(double previewFill READ previewFill NOTIFY previewFillChanged)

public:
    // At most 30 ticks a second.
    static constexpr Clock::Duration demoTick{34};

    // `energy` may be null: then no note ever shows.
    DesktopLyricsPageModel(SettingsStore& settings, DesktopLyricsEnergyStatus* energy, Clock& clock,
                           QObject* parent = nullptr);

    const DesktopLyricsSettings& settings() const;

    bool isOn() const;
    void setOn(bool on);
    int position() const;
    void setPosition(int index);
    int currentLine() const;
    void setCurrentLine(int index);
    int lineCount() const;
    void setLineCount(int index);
    int movement() const;
    void setMovement(int index);
    int textColour() const;
    void setTextColour(int index);
    int fontStyle() const;
    void setFontStyle(int index);
    int displays() const;
    void setDisplays(int index);
    bool pausesOnBattery() const;
    void setPausesOnBattery(bool on);
    bool savesEnergyAutomatically() const;
    void setSavesEnergyAutomatically(bool on);
    bool hidesWhileMirroring() const;
    void setHidesWhileMirroring(bool on);

    static QStringList positionLabels();
    static QStringList currentLineLabels();
    static QStringList lineCountLabels();
    static QStringList movementLabels();
    static QStringList textColourLabels();
    static QStringList textColourIcons();
    static QStringList fontStyleLabels();
    static QStringList displaysLabels();
    QString movementDescription() const;
    QString movementNote() const;

    double menuBarHeight() const { return metrics_.menuBarHeight; }
    double panelHeight() const { return metrics_.panelHeight; }
    double playingSize() const { return metrics_.playingSize; }
    double otherSize() const { return metrics_.otherSize; }
    double pitch() const { return metrics_.pitch; }
    QStringList previewLines() const;
    int previewCurrentIndex() const;
    QVariantList previewOpacities() const;
    double previewStackHeight() const;
    double previewStackOpacity() const;
    double previewBlur() const;
    static QColor previewTextColour();
    QColor previewSungColour() const;
    bool previewSerif() const;
    QString previewLabel() const;
    static constexpr double previewCardHeight() { return 120; }
    double previewStackTop() const;

    bool previewHovered() const { return hovered_; }
    void setPreviewHovered(bool hovered);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    bool demoRunning() const;
    double previewFill() const;

signals:
    void changed();
    void previewFillChanged();

private:
    template <typename Field, typename Value>
    void write(Field field, Value value);
    template <typename Enum>
    void pick(Enum DesktopLyricsSettings::*field, const QList<Enum>& cases, int index);
    // Starts or stops the demo's ticks as it starts or stops running.
    void followDemo();
    void tick();

    SettingsStore& settings_;
    QPointer<DesktopLyricsEnergyStatus> energy_;
    Clock& clock_;
    DesktopLyricsControlsPolicy::PreviewMetrics metrics_;
    bool hovered_ = false;
    bool reduceMotion_ = false;
    Clock::TimePoint hoverStart_;
    Clock::TimerHandle ticking_;
};

} // namespace larkspin
