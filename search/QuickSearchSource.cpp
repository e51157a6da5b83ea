/*
 * Supplies the defaults a source may override: its profile's name, and a network search that
 * finishes at once with an empty result.
 */
#include "search/QuickSearchSource.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin {

QString QuickSearchSource::name() const
{
    return QString(profileOf(source()).quickSearchName);
}

QCoro::Task<std::optional<QuickSearchSource::Found>>
QuickSearchSource::networkSearch(QString, std::function<bool()>, std::function<void(const Found&)>)
{
    co_return Found{};
}

} // namespace larkspin
