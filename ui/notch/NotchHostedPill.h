#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSizeF>

namespace larkspin {

// The pill's root item in a notch window, filling it. The window owns the
// item, and the item goes before the window does: declare this after the
// window it hosts in. Main thread.
class NotchHostedPill {
public:
    NotchHostedPill() = default;
    ~NotchHostedPill() { delete item_.data(); }
    NotchHostedPill(const NotchHostedPill&) = delete;
    NotchHostedPill& operator=(const NotchHostedPill&) = delete;

    // Puts `item` into `window` at `size`, in place of the item hosted before.
    void host(QQuickItem* item, QQuickWindow& window, const QSizeF& size)
    {
        delete item_.data();
        item_ = item;
        item->setParentItem(window.contentItem());
        item->setParent(&window);
        fit(size);
    }

    // The window's size changed: the item fills it again.
    void fit(const QSizeF& size)
    {
        if (item_) {
            item_->setPosition(QPointF(0, 0));
            item_->setSize(size);
        }
    }

private:
    QPointer<QQuickItem> item_;
};

} // namespace larkspin
