#pragma once

#include "platform/FolderChooser.h"

#include <QStringList>

namespace larkspin::test {

// Answers every request at once with `answer` (none: the user cancelled)
// and keeps what was asked.
class FakeFolderChooser final : public FolderChooser {
public:
    std::optional<QString> answer;
    int asked = 0;
    Request last;

    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override
    {
        ++asked;
        last = std::move(request);
        co_return answer;
    }
};

} // namespace larkspin::test
