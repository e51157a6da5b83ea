/*
 * Resolves the interface's font design and weight names to family names and Qt weights, and finds
 * by measurement a family whose digits share one width. The lookups keep no state but the digit
 * family, which digits() works out by way of digitsFamilyAmong and digitsLineUp. Font database
 * queries need a QGuiApplication, so digits() and the monospaced design may be asked for only once
 * one exists.
 */
#include "ui/chrome/Typography.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <array>
#include <utility>

namespace larkspin {

Typography::Typography(QObject* parent)
    : QObject(parent)
{
}

Typography& Typography::shared()
{
    static Typography instance;
    return instance;
}

QString Typography::ui()
{
    return QStringLiteral("Inter");
}

QString Typography::rounded()
{
    return ui();
}

QString Typography::familyFor(const QString& design)
{
    if (design == QLatin1String("rounded"))
        return rounded();
    if (design == QLatin1String("serif"))
        return QStringLiteral("serif");
    if (design == QLatin1String("monospaced"))
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return ui();
}

bool Typography::digitsLineUp(const QString& family)
{
    // Qt quietly substitutes another face for an unknown family, and the substitute's digits would
    // be measured instead.
    if (!QFontDatabase::hasFamily(family)) {
        return false;
    }
    QFont font(family);
    font.setPixelSize(20);
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero)) {
            return false;
        }
    }
    // Ten zero widths compare equal, so a face without measurable digits passes the loop and is
    // turned down here.
    return zero > 0;
}

QString Typography::digitsFamilyAmong(const QStringList& candidates)
{
    for (const QString& family : candidates) {
        if (digitsLineUp(family)) {
            return family;
        }
    }
    // The face the fixed-pitch alias ("monospace") stands for.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

QString Typography::digits()
{
    // The interface's own face comes first, so numbers match the surrounding text whenever its
    // digits line up.
    static const QString family = digitsFamilyAmong(
        {ui(), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans")});
    return family;
}

int Typography::weightFor(const QString& name)
{
    static constexpr std::array<std::pair<const char*, QFont::Weight>, 9> weights{{
        {"ultraLight", QFont::ExtraLight},
        {"thin", QFont::Thin},
        {"light", QFont::Light},
        {"regular", QFont::Normal},
        {"medium", QFont::Medium},
        {"semibold", QFont::DemiBold},
        {"bold", QFont::Bold},
        {"heavy", QFont::ExtraBold},
        {"black", QFont::Black},
    }};
    // The match is exact and case-sensitive: "Semibold" falls through to Normal.
    for (const auto& [key, value] : weights) {
        if (name == QLatin1String(key))
            return value;
    }
    return QFont::Normal;
}

} // namespace larkspin
