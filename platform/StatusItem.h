#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace larkspin {

// The application's one item in the system's status area: an icon with an
// optional title, a click, and a menu. Where the desktop can only show an
// icon, the words of the title are shown by the item's tool tip instead.
class StatusItem : public QObject {
    Q_OBJECT
public:
    enum class Button { left, right, middle, other };

    struct Click {
        Button button = Button::left;
        bool control = false;
        // Horizontal position in the button, when the desktop reports one.
        std::optional<double> x;
    };

    // The words for a desktop that shows them on hover, as plain text and
    // without the transport glyph: the whole line for a tool tip of one
    // text, and the song's title and artist for one with a heading and a
    // line under it.
    struct ToolTip {
        QString line;
        QString title;
        QString description;
    };

    struct MenuEntry {
        QString title;
        QString symbol;   // a symbol name the item maps to an icon, or empty
        QString shortcut; // portable key sequence text, or empty
        bool separator = false;
        std::function<void()> action;
    };

    using QObject::QObject;
    ~StatusItem() override = default;

    // False where the desktop has no status area.
    virtual bool hasButton() const = 0;
    virtual QFont font() const = 0;
    virtual double buttonWidth() const = 0;

    virtual void setImage(const QImage& image, const QString& accessibilityDescription) = 0;
    virtual bool hasImage() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    // Whether the desktop draws the title beside the icon; where it does not,
    // the title's words reach the user as the tool tip.
    virtual bool showsLabel() const = 0;
    // Whether a click says where in the title it landed, so that the play
    // and pause glyph at the title's end can be a button of its own.
    virtual bool reportsClickPosition() const = 0;
    // One step of a title that moves through the label, and a text as wide as
    // every step, by which the desktop keeps the label's width steady.
    virtual void setLabel(const QString& label, const QString& guide) = 0;
    virtual void setToolTip(const ToolTip& tip) = 0;
    virtual void setAccessibilityLabel(const std::optional<QString>& label) = 0;
    virtual void setHighlighted(bool highlighted) = 0;
    virtual bool isHighlighted() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;

    // The button's frame in Qt screen coordinates, when the desktop tells.
    virtual std::optional<QRect> buttonGeometry() const = 0;
    // Whether the display's camera housing covers the item.
    virtual bool isHiddenByNotch() const = 0;
    // Whether a window belongs to the item itself (its clicks are the item's).
    virtual bool isButtonWindow(const QWindow* window) const = 0;

    virtual void setMenu(const QList<MenuEntry>& entries) = 0;
    virtual void setMenuEntryTitle(int index, const QString& title) = 0;
    virtual void setMenuEntryShortcut(int index, const QString& shortcut) = 0;
    virtual void popUpMenu() = 0;

signals:
    void clicked(const larkspin::StatusItem::Click& click);
    // Before the menu opens, whoever opens it.
    void menuAboutToShow();
    void screenParametersChanged();
    // showsLabel() answers otherwise: the title is to be drawn again.
    void showsLabelChanged();
    // hasButton() answers otherwise (the desktop's tray came or went).
    void buttonChanged();
};

} // namespace larkspin
