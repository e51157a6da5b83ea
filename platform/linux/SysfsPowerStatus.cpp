/*
 * Builds the list afresh on each call, reading the small text attributes in each supply's
 * subfolder; nothing is cached between calls.
 */
#include "platform/linux/SysfsPowerStatus.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

namespace larkspin {

namespace {

// Attribute files are a few bytes; cap the read so a strange file can't cost much.
QString readAttribute(const QString& folder, const char* name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        // An attribute that can't be opened reads as empty, so the comparisons in powerSources()
        // just don't match.
        return {};
    }
    // Sysfs values end in a newline, which would defeat the exact comparisons.
    return QString::fromUtf8(file.read(256)).trimmed();
}

} // namespace

SysfsPowerStatus::SysfsPowerStatus(QString root) : root_(std::move(root)) {}

std::optional<QVariantList> SysfsPowerStatus::powerSources() const
{
    const QDir dir(root_);
    if (!dir.exists()) {
        // No folder means no answer, unlike a folder without a usable supply, which gives an empty
        // list.
        return std::nullopt;
    }
    QVariantList sources;
    const auto entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : entries) {
        const QString folder = dir.filePath(name);
        const QString type = readAttribute(folder, "type");
        const QString scope = readAttribute(folder, "scope");
        // A supply without a scope attribute reads as empty here and stays in.
        if (scope.compare(QLatin1String("Device"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        QString state;
        if (type == QLatin1String("Battery")) {
            // Only this exact word counts as battery power: "Full", "Charging" or an unreadable
            // status gives the AC value.
            const bool discharging = readAttribute(folder, "status") == QLatin1String("Discharging");
            state = QLatin1String(discharging ? PowerState::batteryPowerValue : PowerState::acPowerValue);
        } else if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) {
            if (readAttribute(folder, "online") != QLatin1String("1")) {
                continue;
            }
            state = QLatin1String(PowerState::acPowerValue);
        } else {
            continue;
        }
        sources << QVariantMap{{QStringLiteral("Name"), name},
                               {QStringLiteral("Type"), type},
                               {QLatin1String(PowerState::powerSourceStateKey), state}};
    }
    return sources;
}

} // namespace larkspin
