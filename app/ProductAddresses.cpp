/*
 * Returns the website address and support email, each decoded from a UTF-8 macro.
 */
#include "app/ProductAddresses.h"

namespace larkspin::ProductAddresses {

QString websiteBase()
{
    return QString::fromUtf8(LARKSPIN_WEBSITE_URL);
}

QString supportEmail()
{
    return QString::fromUtf8(LARKSPIN_SUPPORT_EMAIL);
}

} // namespace larkspin::ProductAddresses
