#pragma once

#include "platform/Opener.h"

#include <QList>
#include <QUrl>

namespace larkspin::test {

// Takes every address as a desktop handler would, and keeps them in order.
class RecordingOpener final : public Opener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& address) override
    {
        opened.append(address);
        return true;
    }
};

} // namespace larkspin::test
