#include "core/AppNotifications.h"

namespace larkspin {

AppNotifications::AppNotifications(QObject* parent) : QObject(parent) {}

QVariantMap AppNotifications::subsonicUserInfo(const QString& reason, const QString& trackId,
                                                const QString& coverMarker, const QString& artURL)
{
    return {{QLatin1String(reasonKey), reason},
            {QLatin1String(trackIdKey), trackId},
            {QLatin1String(coverMarkerKey), coverMarker},
            {QLatin1String(artURLKey), artURL}};
}

QVariantMap AppNotifications::localFilesUserInfo(const QString& reason)
{
    return {{QLatin1String(reasonKey), reason}};
}

} // namespace larkspin
