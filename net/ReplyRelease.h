#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace larkspin {

// Lets go of a reply whose answer is no longer wanted (its head said
// enough). Qt reports an error status as an error of its own, posted from
// its network thread once the body is in; aborting the reply before that
// lands fails it twice (Qt warns "must only be called once"). So the body
// is read and dropped until the reply finishes; only a body past
// releaseDiscardLimit, far larger than any error page and so still coming,
// is aborted. Either way the reply is deleted. The caller must have
// disconnected from it.
inline constexpr qint64 releaseDiscardLimit = 1024 * 1024;
void releaseReply(QNetworkReply* reply);

} // namespace larkspin
