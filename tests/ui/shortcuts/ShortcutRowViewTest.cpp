// The shortcut row's QML over its real model, offscreen: what each style
// shows, and clicks as a user makes them.
#include "platform/standin/StandinFeedback.h"
#include "shortcuts/HotKeyBinding.h"
#include "tests/ui/shortcuts/RecordingFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/shortcuts/ShortcutRowModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// A statically linked QML plugin has to be imported by name. Without this line the linker may
// leave it out, and the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

using namespace larkspin;

namespace {

// Puts one row on a real window. show builds the model and its item, find and caps read what is
// visible, and click sends mouse events through the window, so the tests pass through the QML
// handlers and not the model's methods.
class ShortcutRowView : public test::RecordingFixture {
protected:
    void SetUp() override
    {
        RecordingFixture::SetUp();
        registerChromeTypes();
        // The module's files live in the resource system under this path, so the engine must know
        // it before show loads the component.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override
    {
        // The item goes first because its bindings read the model. The model goes before the base
        // teardown because it was built on the fixture's controller and settings.
        root.reset();
        model.reset();
        RecordingFixture::TearDown();
    }

    QQuickItem* show(HotKeyAction action, ShortcutRowModel::Style style)
    {
        model = std::make_unique<ShortcutRowModel>(
            ShortcutRowModel::Collaborators{*controller, settings(), clock, announcer, haptics}, action, title(action),
            u"keyboard"_qs, style);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/ShortcutRow.qml")));
        // The row property is set during creation, so the first evaluation of the bindings already
        // finds a model. root owns the created object.
        root.reset(component.createWithInitialProperties({{u"row"_qs, QVariant::fromValue<QObject*>(model.get())}}));
        // ASSERT macros return void and cannot be used in a function that returns a pointer. The
        // failure is recorded here, and the null return lets the caller's ASSERT_TRUE stop the
        // test.
        EXPECT_TRUE(root) << component.errorString().toStdString();
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item) {
            return nullptr;
        }
        // This sets the visual parent only; ownership stays with root.
        item->setParentItem(view.contentItem());
        item->setWidth(520);
        view.resize(540, 120);
        view.show();
        view.requestActivate();
        // Key presses are meant for the focused window, so show does not return before the view
        // has the focus.
        EXPECT_TRUE(test::waitUntil([this] { return QGuiApplication::focusWindow() == &view; }));
        QCoreApplication::processEvents();
        // Positions are read after the first layout, however busy the machine.
        EXPECT_TRUE(QQuickTest::qWaitForPolish(&view));
        return item;
    }

    // Returns the first visible item of that name, parents before children, or null when there is
    // none. A null result therefore means "not shown", which is how the tests check that a line is
    // absent.
    QQuickItem* find(const char* name) const
    {
        QList<QQuickItem*> found;
        collect(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name), found);
        return found.value(0);
    }
    static void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
    {
        // A hidden item ends the search for its whole subtree. An item with opacity 0 still counts
        // as visible, which is why the faded reset button can be found.
        if (!item || !item->isVisible()) {
            return;
        }
        if (item->objectName() == name) {
            found.append(item);
        }
        for (QQuickItem* child : item->childItems()) {
            collect(child, name, found);
        }
    }
    QStringList caps() const
    {
        QQuickItem* keyCaps = find("shortcutKeyCaps");
        return keyCaps ? keyCaps->property("keys").toStringList() : QStringList();
    }
    // Clicks the centre of the item, mapped to scene coordinates, which are those of the window.
    // The item must not be null. Events are processed before returning, so callers can check the
    // result at once.
    void click(QQuickItem* item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    StandinAccessibilityAnnouncer announcer;
    StandinHapticFeedback haptics;
    QQmlEngine engine;
    QQuickWindow view;
    std::unique_ptr<ShortcutRowModel> model;
    std::unique_ptr<QObject> root;
};

} // namespace

TEST_F(ShortcutRowView, TheSettingsRowShowsTheChordRecordsOnAClickAndSwitchesOff)
{
    ASSERT_TRUE(show(HotKeyAction::togglePanel, ShortcutRowModel::Style::settings));
    // The fixture's manager has no keymap: the M key shows its code.
    EXPECT_EQ(caps(), (QStringList{u"Ctrl"_qs, u"Alt"_qs, u"Key 46"_qs}));
    EXPECT_EQ(find("shortcutStatus"), nullptr);

    click(find("shortcutCaps"));
    EXPECT_EQ(controller->recordingAction(), HotKeyAction::togglePanel);
    EXPECT_EQ(caps(), QStringList{u"Press keys"_qs});
    // Sent to the view and not to the controller, so the key takes the route it would take from a
    // keyboard.
    key(QEvent::KeyPress, Qt::Key_Escape, {}, false, &view);
    EXPECT_FALSE(controller->recordingAction());

    QQuickItem* toggle = find("shortcutSwitch");
    ASSERT_TRUE(toggle);
    click(toggle);
    EXPECT_TRUE(settings().disabledShortcuts().contains(u"togglePanel"_qs));
    EXPECT_EQ(caps(), QStringList{u"Off"_qs});
    EXPECT_FALSE(toggle->property("on").toBool());
}

TEST_F(ShortcutRowView, TheSettingsRowSaysWhenAnotherAppHoldsTheChord)
{
    registrar.refuse.insert({46, HotKeyChord::controlModifier | HotKeyChord::optionModifier}, 10);
    // Recording is begun and ended for a different action. It still makes the manager register
    // again, and that is when togglePanel's chord meets the refusal.
    manager.beginRecording(HotKeyAction::next);
    manager.endRecording(HotKeyAction::next);
    ASSERT_TRUE(show(HotKeyAction::togglePanel, ShortcutRowModel::Style::settings));
    QQuickItem* status = find("shortcutStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->property("text").toString(), u"In use by another app"_qs);
    EXPECT_DOUBLE_EQ(find("shortcutKeyCaps")->opacity(), 0.4);
}

TEST_F(ShortcutRowView, TheOnboardingResetKeepsItsPlaceAndRestoresTheDefault)
{
    ASSERT_TRUE(show(HotKeyAction::next, ShortcutRowModel::Style::onboarding));
    QQuickItem* reset = find("shortcutReset");
    ASSERT_TRUE(reset);
    // At the default the button is transparent and disabled but still laid out. Its space stays
    // reserved, so the caps keep their place when it appears.
    EXPECT_DOUBLE_EQ(reset->opacity(), 0.0);
    EXPECT_FALSE(reset->isEnabled());
    // The caps' trailing edge: a chord of other keys may be wider or narrower.
    const auto capsEnd = [this] { return find("shortcutCaps")->x() + find("shortcutCaps")->width(); };
    // Measured before the chord changes, to be compared with the same edge once the button shows.
    const double capsX = capsEnd();

    ASSERT_FALSE(settings().shortcuts().setShortcut(HotKeyChord{124, HotKeyChord::controlModifier | HotKeyChord::commandModifier},
                                        HotKeyAction::next));
    QCoreApplication::processEvents();
    // The new chord changes the caps' width, and positions are valid again only after the layout
    // has been polished.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(&view));
    EXPECT_DOUBLE_EQ(reset->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(capsEnd(), capsX) << "the caps do not move when the reset button shows";

    click(reset);
    EXPECT_EQ(settings().shortcuts().effectiveShortcut(HotKeyAction::next), defaultHotKeyChord(HotKeyAction::next));
    EXPECT_DOUBLE_EQ(reset->opacity(), 0.0);

    click(find("shortcutCaps"));
    EXPECT_TRUE(find("shortcutHint"));
    // The refused press leaves a warning on screen. Shift+A is turned down because Shift alone is
    // not enough.
    key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, false, &view);
    QQuickItem* warning = find("shortcutWarning");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->property("text").toString(), u"Needs Ctrl, Alt or Super"_qs);
}
