/*
 * Answers which country's Apple Music catalogue to use. current() first tries the code kept in the
 * user defaults; failing that it awaits the catalog, stores and returns a usable answer, and
 * otherwise falls back on the caller's region. The code and its time are two separate defaults,
 * read and written as a pair by cachedValue() and store().
 */
#include "sources/music/AppleMusicStorefront.h"

#include "core/UserDefaults.h"
#include "core/async/Clock.h"
#include "logging/LogService.h"
#include "platform/MusicCatalog.h"

namespace larkspin::AppleMusicStorefront {

namespace {

// A stored code is the framework's answer of less than a day ago.
constexpr double kValidSeconds = 86'400;

double nowSeconds(const Clock& clock) { return static_cast<double>(clock.nowMs()) / 1000.0; }

std::optional<QString> cachedValue(const UserDefaults& defaults, const Clock& clock)
{
    const double storedAt = defaults.doubleValue(QString::fromLatin1(storedAtKey));
    // Both tests are negated so that a time that is not a number is refused too. A code stored at
    // 1,000,000 s still counts at 1,086,399 s and is refused at 1,086,400 s.
    if (!(storedAt > 0) || !(nowSeconds(clock) - storedAt < kValidSeconds)) {
        return std::nullopt;
    }
    const QString code = defaults.stringValue(QString::fromLatin1(codeKey)).trimmed();
    if (code.isEmpty()) {
        return std::nullopt;
    }
    return code;
}

void store(UserDefaults& defaults, const Clock& clock, const QString& code)
{
    defaults.setString(QString::fromLatin1(codeKey), code);
    defaults.setDouble(QString::fromLatin1(storedAtKey), nowSeconds(clock));
}

} // namespace

QCoro::Task<QString> current(MusicCatalog& catalog, UserDefaults& defaults, Clock& clock, QString region,
                             std::function<void(const QString&)> log)
{
    if (std::optional<QString> cached = cachedValue(defaults, clock)) {
        co_return *cached;
    }
    if (!log) {
        log = [](const QString& message) { LogService::shared().log(message, QStringLiteral("music")); };
    }
    const MusicResult<QString> answer = co_await catalog.currentCountryCode();
    if (answer) {
        const QString code = answer->trimmed().toUpper();
        if (!code.isEmpty()) {
            store(defaults, clock, code);
            log(QStringLiteral("apple music storefront resolved=") + code + QStringLiteral(" via=musickit"));
            co_return code;
        }
    }
    // A failed answer and a blank one both end here. Nothing is stored, so the next call asks the
    // catalog again.
    QString code = region.trimmed().toUpper();
    if (code.isEmpty()) {
        code = QStringLiteral("US");
    }
    log(QStringLiteral("apple music storefront fallback=") + code + QStringLiteral(" via=region"));
    co_return code;
}

} // namespace larkspin::AppleMusicStorefront
