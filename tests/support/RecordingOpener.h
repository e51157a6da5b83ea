#pragma once

#include "platform/Opener.h"

#include <QList>
#include <QUrl>

namespace larkspin::test {

// Keeps every address handed to the desktop, and takes each.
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
