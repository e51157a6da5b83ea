#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace larkspin {

class Clock;
class MusicCatalog;
class UserDefaults;

// The user's Apple Music storefront, a country code: the framework's answer,
// kept one day in the user defaults ("com.larkspin.appleMusicStorefront",
// "com.larkspin.appleMusicStorefrontAt"); without one, the locale's region,
// else "US", never stored. Never empty.
namespace AppleMusicStorefront {

inline constexpr const char* codeKey = "com.larkspin.appleMusicStorefront";
inline constexpr const char* storedAtKey = "com.larkspin.appleMusicStorefrontAt";

// `region` is the current locale's region code (empty when it has none);
// `log` takes the "music" lines (the app log's when empty). The catalog,
// defaults and clock are used across the wait for the framework's answer.
QCoro::Task<QString> current(MusicCatalog& catalog, UserDefaults& defaults, Clock& clock, QString region,
                             std::function<void(const QString&)> log);

} // namespace AppleMusicStorefront

} // namespace larkspin
