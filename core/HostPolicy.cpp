#include "core/HostPolicy.h"

#include <QUrl>

namespace larkspin::HostPolicy {

namespace {

QStringView withoutRootDot(QStringView name)
{
    return name.endsWith(u'.') ? name.chopped(1) : name;
}

} // namespace

bool isHostInDomain(QStringView host, QStringView domain)
{
    host = withoutRootDot(host);
    domain = withoutRootDot(domain);
    if (host.isEmpty() || domain.isEmpty() || domain.startsWith(u'.')) {
        return false;
    }
    if (host.size() == domain.size()) {
        return host.compare(domain, Qt::CaseInsensitive) == 0;
    }
    // A label boundary must sit right before the domain, so a longer name that
    // merely ends with the same letters is not taken for a subdomain.
    if (host.size() < domain.size() + 1) {
        return false;
    }
    const qsizetype boundary = host.size() - domain.size() - 1;
    return host[boundary] == u'.' && host.sliced(boundary + 1).compare(domain, Qt::CaseInsensitive) == 0;
}

bool isOpenableWebAddress(const QString& address)
{
    if (address.trimmed() != address || address.isEmpty() || address.startsWith(QLatin1Char('-'))) {
        return false;
    }
    const QUrl parsed(address, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty();
}

} // namespace larkspin::HostPolicy
