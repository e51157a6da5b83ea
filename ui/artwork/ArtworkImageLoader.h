#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// Where a cover view gets decoded images: the app's artwork service, or a
// fake in tests. Given a local path and a link (either may be empty) it
// eventually answers an image or none, and never throws.
using ArtworkImageLoader =
    std::function<QCoro::Task<std::optional<QImage>>(QString artPath, QString artURL)>;

} // namespace larkspin
