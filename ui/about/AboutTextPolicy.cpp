/*
 * Builds the About window's version text and its web, support and mail addresses from plain build
 * values. Both web addresses pass through websiteAddress(), so they share one validity check,
 * while the mail address has its own mailbox pattern and takes its subject's tail from
 * versionQuery(). An unusable address comes back as nullopt.
 */
#include "ui/about/AboutTextPolicy.h"

#include <QRegularExpression>

namespace larkspin::AboutTextPolicy {

namespace {

const QString emDash = QString(QChar(0x2014));

QString shown(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : emDash;
}

QString encoded(const std::optional<QString>& value)
{
    return value ? QString::fromLatin1(QUrl::toPercentEncoding(*value)) : QString();
}

} // namespace

QString buildCopyright()
{
    return QString::fromUtf8(LARKSPIN_COPYRIGHT).trimmed();
}

QString versionLine(const std::optional<QString>& version, const std::optional<QString>& build)
{
    // With no version and build 87 this reads "Version — (87)".
    return QStringLiteral("Version ") + shown(version) + QStringLiteral(" (") + shown(build) + QStringLiteral(")");
}

QString versionQuery(const std::optional<QString>& version, const std::optional<QString>& build)
{
    return encoded(version) + QStringLiteral("%20(") + encoded(build) + QStringLiteral(")");
}

std::optional<QUrl> websiteAddress(const QString& website)
{
    const QUrl url(website.trimmed(), QUrl::StrictMode);
    // A relative address has no scheme or host and is rejected here. QUrl lower-cases the scheme,
    // so "HTTPS" passes too.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> supportAddress(const QString& website)
{
    std::optional<QUrl> url = websiteAddress(website);
    if (!url) {
        return std::nullopt;
    }
    QString path = url->path();
    // Dropping one trailing slash avoids a double one: "/app/" and "/app" both become
    // "/app/support", and an empty path becomes "/support".
    if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url->setPath(path + QStringLiteral("/support"));
    return url;
}

std::optional<QUrl> contactAddress(const QString& supportEmail, const std::optional<QString>& version,
                                   const std::optional<QString>& build)
{
    const QString address = supportEmail.trimmed();
    // One plain mailbox: no second recipient, no query of its own.
    static const QRegularExpression mailbox(QStringLiteral("^[^\\s@?&,;:<>/\\\\\"#%]+@[^\\s@?&,;:<>/\\\\\"#%]+$"));
    if (!mailbox.match(address).hasMatch()) {
        return std::nullopt;
    }
    // Both values go in through a single arg() call, so percent escapes inside the address are not
    // mistaken for place markers. The two lowest markers, %1 and %2, take the values and "%20"
    // stays as the encoded space. The "@" is kept literal, while a "+" in the mailbox becomes
    // "%2B". Encoding leaves only ASCII, so toLatin1() loses nothing.
    const QUrl url = QUrl::fromEncoded(QStringLiteral("mailto:%1?subject=Larkspin%20%2")
                                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(address, "@")),
                                                versionQuery(version, build))
                                           .toLatin1(),
                                       QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

const std::array<Note, 3>& puffNotes()
{
    // Static storage keeps the returned reference valid for the whole run.
    static constexpr std::array<Note, 3> notes{
        Note{"music.note", -26, 0.8, -18},
        Note{"music.note", 4, 1.0, 6},
        Note{"music.quarternote.3", 28, 0.72, 22},
    };
    return notes;
}

} // namespace larkspin::AboutTextPolicy
