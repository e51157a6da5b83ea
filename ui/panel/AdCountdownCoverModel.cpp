/*
 * Keeps the last presentation it was handed and turns each new one into at most one change signal
 * and one line to announce.
 */
#include "ui/panel/AdCountdownCoverModel.h"

namespace larkspin {

AdCountdownCoverModel::AdCountdownCoverModel(std::function<void()> onOpenYouTube, QObject* parent)
    : QObject(parent), onOpenYouTube_(std::move(onOpenYouTube))
{
}

void AdCountdownCoverModel::setPresentation(const AdCountdownPolicy::Presentation& presentation)
{
    // Read before p_ is overwritten, as announcement() needs the old status; none on the first
    // call makes any visible skip line count as new.
    const std::optional<AdCountdownPolicy::SkipStatus> before =
        shown_ ? std::optional(p_.skipStatus) : std::nullopt;
    const bool differs = !shown_ || !(p_ == presentation);
    p_ = presentation;
    shown_ = true;
    if (differs) {
        emit changed();
    }
    if (const std::optional<QString> line = AdCountdownPolicy::announcement(before, p_)) {
        emit announce(*line);
    }
}

void AdCountdownCoverModel::openYouTube()
{
    if (onOpenYouTube_) {
        onOpenYouTube_();
    }
}

} // namespace larkspin

#include "moc_AdCountdownCoverModel.cpp"
