/*
 * Exposes the settings sizing and colour rules to QML by forwarding each call to
 * SettingsDesignPolicy. The one thing added is a replaceable text measurer, held in measurer_ and
 * used for segment widths. A second object serves the row accents, by property or by name.
 */
#include "ui/chrome/SettingsDesign.h"

#include "ui/chrome/Typography.h"

#include <QFont>
#include <QFontMetricsF>

namespace larkspin {

namespace {

double measureSegmentTitle(const QString& title)
{
    // Must match the font the segments are drawn with, or titles may not fit. The advance can be
    // fractional; the policy rounds it up.
    QFont font(Typography::ui());
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return QFontMetricsF(font).horizontalAdvance(title);
}

} // namespace

SettingsDesign::SettingsDesign(QObject* parent) : QObject(parent), measurer_(measureSegmentTitle) {}

SettingsDesign& SettingsDesign::shared()
{
    static SettingsDesign instance;
    return instance;
}

void SettingsDesign::setTextMeasurer(SettingsDesignPolicy::TextMeasurer measurer)
{
    // An empty function must not be stored: the policy would count each title as zero wide and
    // every segment would shrink to the minimum. Widths already handed out are not recomputed, as
    // no signal is sent.
    measurer_ = measurer ? std::move(measurer) : SettingsDesignPolicy::TextMeasurer(measureSegmentTitle);
}

double SettingsDesign::slotHeight(double idealHeight) const
{
    return SettingsDesignPolicy::controlSlotHeight(idealHeight);
}

double SettingsDesign::segmentWidth(const QStringList& titles) const
{
    return SettingsDesignPolicy::segmentWidth(titles, measurer_);
}

double SettingsDesign::resolvedWidth(int optionCount, double segmentWidth) const
{
    return SettingsDesignPolicy::resolvedWidth(optionCount, segmentWidth);
}

QColor SettingsDesign::pillDotColor(bool isReady, bool isNeutral) const
{
    return SettingsDesignPolicy::pillStyle(isReady, isNeutral).dot;
}

double SettingsDesign::pillTextOpacity(bool isReady, bool isNeutral) const
{
    return SettingsDesignPolicy::pillStyle(isReady, isNeutral).textOpacity;
}

SettingsTint::SettingsTint(QObject* parent) : QObject(parent) {}

SettingsTint& SettingsTint::shared()
{
    static SettingsTint instance;
    return instance;
}

QColor SettingsTint::named(const QString& name)
{
    // The match is exact and case-sensitive, so "Playback" falls through to the system colour.
    if (name == QLatin1String("playback")) return playback();
    if (name == QLatin1String("appearance")) return appearance();
    if (name == QLatin1String("source")) return source();
    if (name == QLatin1String("video")) return video();
    if (name == QLatin1String("privacy")) return privacy();
    if (name == QLatin1String("integrations")) return integrations();
    if (name == QLatin1String("updates")) return updates();
    return system();
}

} // namespace larkspin
