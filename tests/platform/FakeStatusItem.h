#pragma once

#include "platform/StatusItem.h"

namespace larkspin::test {

// A status item that records what it is told; `tray` false stands for a
// desktop without a status area.
class FakeStatusItem final : public StatusItem {
public:
    bool hasButton() const override { return tray; }
    QFont font() const override
    {
        ++fontsAsked;
        return {};
    }
    double buttonWidth() const override { return 40; }
    void setImage(const QImage& i, const QString&) override
    {
        hasImage_ = true;
        image = i;
    }
    bool hasImage() const override { return hasImage_; }
    void setTitle(const QString& t) override { title_ = t; }
    QString title() const override { return title_; }
    bool showsLabel() const override { return labels; }
    bool reportsClickPosition() const override { return clickPositions; }
    void setLabel(const QString& l, const QString& g) override
    {
        shownLabel = l;
        guide = g;
        ++labelUpdates;
    }
    void setToolTip(const ToolTip& t) override { toolTip = t.line; }
    void setAccessibilityLabel(const std::optional<QString>& l) override { label = l; }
    void setHighlighted(bool h) override { highlighted_ = h; }
    bool isHighlighted() const override { return highlighted_; }
    void setVisible(bool v) override { visible_ = v; }
    bool isVisible() const override { return visible_; }
    std::optional<QRect> buttonGeometry() const override { return geometry; }
    bool isHiddenByNotch() const override { return hiddenByNotch; }
    bool isButtonWindow(const QWindow*) const override { return false; }
    void setMenu(const QList<MenuEntry>& e) override { entries = e; }
    void setMenuEntryTitle(int index, const QString& title) override
    {
        if (index >= 0 && index < entries.size()) {
            entries[index].title = title;
        }
    }
    void setMenuEntryShortcut(int index, const QString& shortcut) override
    {
        if (index >= 0 && index < entries.size()) {
            entries[index].shortcut = shortcut;
        }
    }
    void popUpMenu() override { ++menuPopUps; }

    QStringList entryTitles() const
    {
        QStringList titles;
        for (const auto& e : entries) {
            titles.append(e.separator ? QStringLiteral("-") : e.title);
        }
        return titles;
    }

    bool tray = true;
    bool hiddenByNotch = false;
    bool labels = false; // the desktop draws a label
    bool clickPositions = true; // a click says where in the title it landed
    QString shownLabel;
    QString guide;
    int labelUpdates = 0;
    std::optional<QRect> geometry;
    QImage image; // the last one set
    std::optional<QString> label;
    QString toolTip; // the line
    QList<MenuEntry> entries;
    int menuPopUps = 0;
    // How often the item's font was asked for: every measure of a title's
    // words asks first.
    mutable int fontsAsked = 0;

private:
    bool hasImage_ = false;
    QString title_;
    bool highlighted_ = false;
    bool visible_ = false;
};

} // namespace larkspin::test
