#pragma once

#include "ui/chrome/SettingsDesignPolicy.h"

#include <QColor>
#include <QObject>
#include <QStringList>

namespace larkspin {

// SettingsDesignPolicy for QML, plus the segment font's measurer:
//   implicitHeight: SettingsDesign.slotHeight(control.implicitHeight)
class SettingsDesign : public QObject {
    Q_OBJECT

public:
    explicit SettingsDesign(QObject* parent = nullptr);
    static SettingsDesign& shared();

    // Measures in the UI face at 11 px, semibold, unless replaced (tests
    // give fixed widths; an empty measurer restores the font's).
    void setTextMeasurer(SettingsDesignPolicy::TextMeasurer measurer);

    Q_INVOKABLE double slotHeight(double idealHeight) const;
    Q_INVOKABLE double segmentWidth(const QStringList& titles) const;
    Q_INVOKABLE double resolvedWidth(int optionCount, double segmentWidth) const;
    Q_INVOKABLE QColor pillDotColor(bool isReady, bool isNeutral) const;
    Q_INVOKABLE double pillTextOpacity(bool isReady, bool isNeutral) const;

private:
    SettingsDesignPolicy::TextMeasurer measurer_;
};

// The settings rows' eight fixed accent colours.
class SettingsTint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor playback READ playback CONSTANT)
    Q_PROPERTY(QColor appearance READ appearance CONSTANT)
    Q_PROPERTY(QColor source READ source CONSTANT)
    Q_PROPERTY(QColor video READ video CONSTANT)
    Q_PROPERTY(QColor system READ system CONSTANT)
    Q_PROPERTY(QColor privacy READ privacy CONSTANT)
    Q_PROPERTY(QColor integrations READ integrations CONSTANT)
    Q_PROPERTY(QColor updates READ updates CONSTANT)

public:
    explicit SettingsTint(QObject* parent = nullptr);
    static SettingsTint& shared();

    static QColor playback() { return QColor::fromRgbF(0.94f, 0.29f, 0.35f); }
    static QColor appearance() { return QColor::fromRgbF(0.36f, 0.52f, 0.96f); }
    static QColor source() { return QColor::fromRgbF(0.18f, 0.72f, 0.46f); }
    static QColor video() { return QColor::fromRgbF(0.91f, 0.17f, 0.19f); }
    static QColor system() { return QColor::fromRgbF(0.46f, 0.47f, 0.52f); }
    static QColor privacy() { return QColor::fromRgbF(0.58f, 0.40f, 0.92f); }
    static QColor integrations() { return QColor::fromRgbF(0.14f, 0.70f, 0.62f); }
    static QColor updates() { return QColor::fromRgbF(0.26f, 0.64f, 0.90f); }
    // By name ("playback"), for tables that name their tint; unknown → system.
    Q_INVOKABLE static QColor named(const QString& name);
};

} // namespace larkspin
