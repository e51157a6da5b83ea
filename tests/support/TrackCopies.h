#pragma once

#include "core/Track.h"

#include <QList>

namespace larkspin::test {

// Every copy of a track shares its id text, so the id's reference count
// tells how many copies of these tracks are alive.
inline int liveCopies(const QList<Track>& tracks)
{
    int copies = 0;
    for (const Track& t : tracks) {
        QString::DataPointer text = t.id.data_ptr(); // one more reference, the same for every count
        copies += text.d_ptr()->ref_.loadRelaxed();
    }
    return copies;
}

} // namespace larkspin::test
