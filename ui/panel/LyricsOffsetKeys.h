#pragma once

#include "ui/panel/LyricsPanePolicy.h"

#include <QObject>

#include <functional>

class QWindow;

namespace larkspin {

// The lyrics pane's timing keys for as long as it exists: an application
// event filter that takes "g", "h", "0" and "r" pressed in any of the app's
// windows, except with Shift, Ctrl, Alt or Super held, in the quick-search
// window, or while a text field has the focus (typing "gh" into a field
// arrives whole). A taken key goes no further; each repeat acts again.
class LyricsOffsetKeys final : public QObject {
    Q_OBJECT

public:
    struct Seams {
        std::function<const QWindow*()> quickSearchWindow;
        std::function<void(LyricsPanePolicy::OffsetKey)> act;
    };

    explicit LyricsOffsetKeys(Seams seams);
    ~LyricsOffsetKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToQuickSearch(const QWindow* window) const;

    Seams seams_;
};

} // namespace larkspin
