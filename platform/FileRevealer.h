#pragma once

#include <QString>

namespace larkspin {

// Shows a file selected in the desktop's file manager. Fire and forget: an
// implementation falls back on its own when the first way does not answer.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    virtual void reveal(const QString& path) = 0;
};

} // namespace larkspin
