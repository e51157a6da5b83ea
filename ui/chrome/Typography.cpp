#include "ui/chrome/Typography.h"

#include <QFont>
#include <QFontDatabase>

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
    for (const auto& [key, value] : weights) {
        if (name == QLatin1String(key))
            return value;
    }
    return QFont::Normal;
}

} // namespace larkspin
