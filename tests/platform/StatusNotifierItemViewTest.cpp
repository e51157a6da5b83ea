// Our StatusNotifierItem as a tray host on a private bus sees it: its label,
// tool tip, icon and menu, its clicks, and the switch to the tray and back as
// the host comes and goes. The GUI main gives the fonts and menus it uses.
#include "platform/linux/SniStatusItem.h"
#include "platform/linux/StatusNotifierHostWatch.h"
#include "platform/linux/SwitchingStatusItem.h"
#include "platform/linux/TrayStatusItem.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/platform/TestTrayHost.h"

#include <QDBusAbstractInterface>
#include <QDBusConnectionInterface>
#include <QRegularExpression>

// After Qt's headers: moc cannot read the standard library's concepts that
// the clock's header brings in on its own.
#include "core/async/ManualClock.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

// The item's own signals as a host receives them.
class ItemSignals : public QDBusAbstractInterface {
    Q_OBJECT
public:
    // Each connect to a signal of this class makes Qt D-Bus subscribe to the bus signal of the
    // same name, so the constructor is where listening starts. What the item sent earlier is lost:
    // make this object before the change whose signal a test wants to see.
    ItemSignals(const QString& service, const QDBusConnection& bus)
        : QDBusAbstractInterface(service, SniStatusItem::itemPath(), "org.kde.StatusNotifierItem", bus, nullptr)
    {
        connect(this, &ItemSignals::XAyatanaNewLabel, this,
                [this](const QString& label, const QString& guide) { labels.append({label, guide}); });
        // The signal carries no picture, only the news that there is another one, so there is
        // nothing to keep but a count.
        connect(this, &ItemSignals::NewIcon, this, [this] { ++icons; });
        connect(this, &ItemSignals::NewToolTip, this, [this] { ++toolTips; });
        connect(this, &ItemSignals::NewStatus, this, [this](const QString& status) { statuses.append(status); });
    }

    // Kept in order of arrival, the label first and its guide second in each pair.
    QList<std::pair<QString, QString>> labels;
    int icons = 0;
    int toolTips = 0;
    QStringList statuses;

signals:
    void XAyatanaNewLabel(const QString& label, const QString& guide);
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
};

// The menu's signals as a host receives them.
class MenuSignals : public QDBusAbstractInterface {
    Q_OBJECT
public:
    MenuSignals(const QString& service, const QDBusConnection& bus)
        : QDBusAbstractInterface(service, SniStatusItem::menuPath(), "com.canonical.dbusmenu", bus, nullptr)
    {
        // The revision is dropped; what counts here is which entry's children changed, 0 being the
        // root.
        connect(this, &MenuSignals::LayoutUpdated, this, [this](uint, int parent) { layouts.append(parent); });
        // One signal can carry both changed and removed properties. They are flattened into one
        // list of entry id and property names, the removed ones marked with a minus: entry 3
        // losing its shortcut becomes {3, "-shortcut"}.
        connect(this, &MenuSignals::ItemsPropertiesUpdated, this,
                [this](const DBusMenuItemPropertiesList& updated, const DBusMenuItemKeysList& removed) {
                    for (const auto& u : updated) {
                        changed.append({u.id, u.properties.keys().join(u',')});
                    }
                    for (const auto& r : removed) {
                        changed.append({r.id, QStringLiteral("-") + r.names.join(u',')});
                    }
                });
    }

    QList<int> layouts;
    QList<std::pair<int, QString>> changed;

signals:
    void LayoutUpdated(uint revision, int parent);
    void ItemsPropertiesUpdated(const larkspin::DBusMenuItemPropertiesList& updated,
                                const larkspin::DBusMenuItemKeysList& removed);
};

// Every test gets a bus of its own. The item speaks over bus_.app and the host over bus_.service,
// so what a test reads through host_ has crossed the bus and was not taken from the object.
// Registration timeouts run on clock_, which a test moves by hand.
class StatusNotifierItemTest : public ::testing::Test {
protected:
    // bus_.start() gives back an empty string on success and the reason otherwise. The host is
    // built but not started, because some tests need a bus without a watcher or must change the
    // watcher's answers first. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        const QString failed = bus_.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        host_ = std::make_unique<test::TestTrayHost>(*bus_.service);
    }
    // The host goes before the fixture's members are destroyed, so an item held in a derived
    // fixture outlives it.
    void TearDown() override { host_.reset(); }

    // The first name is what a host reads as Title and as the tool tip's fallback, the second what
    // it reads as Id.
    std::unique_ptr<SniStatusItem> makeItem()
    {
        return std::make_unique<SniStatusItem>(QStringLiteral("Larkspin"), QStringLiteral("larkspin"), *bus_.app,
                                               clock_);
    }

    // A black block 4 wide and 16 high on a transparent ground. The sides of the image differ and
    // the block sits left of the middle, so swapped sides or mirrored rows would not compare
    // equal.
    static QImage bars()
    {
        QImage image(32, 28, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill, two calls could give different
        // images and the comparisons would fail at random.
        image.fill(Qt::transparent);
        for (int x = 4; x < 8; ++x) {
            for (int y = 6; y < 22; ++y) {
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            }
        }
        return image;
    }

    // Members are destroyed from the last to the first, so the order here keeps the clock and the
    // bus alive longer than the host.
    ManualClock clock_;
    test::StandInBus bus_{QStringLiteral("sni-item-test")};
    std::unique_ptr<test::TestTrayHost> host_;
};

// Each setter is followed by a read over the bus, and the signals are checked together at the end.
TEST_F(StatusNotifierItemTest, AHostReadsTheLabelToolTipIconAndStatus)
{
    ASSERT_TRUE(host_->start());
    auto item = makeItem();
    ASSERT_TRUE(item->hasButton());
    const QString service = item->serviceName();
    EXPECT_TRUE(service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    // Registration is a call to the watcher that is answered later, so the test turns the event
    // loop until the watcher lists the item.
    ASSERT_TRUE(spinUntil([&] { return host_->items.contains(service); }));
    // Made before the first change, so that the counts and list positions checked at the end start
    // with setTitle.
    ItemSignals heard(service, *bus_.service);

    item->setTitle(QStringLiteral("Blue Hour"));
    // A title set alone is both the label and its guide: the host is told to keep room for the
    // whole text.
    EXPECT_EQ(host_->label(service), QStringLiteral("Blue Hour"));
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("Blue Hour"));
    // A moving label shows a piece of the text, here without its first two letters, and brings its
    // own guide. The guide must arrive as given and not be worked out from the label.
    item->setLabel(QStringLiteral("ue Hour – Ada"), QStringLiteral("00000000000000"));
    EXPECT_EQ(host_->label(service), QStringLiteral("ue Hour – Ada"));
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString(),
              QStringLiteral("00000000000000"));

    item->setImage(bars(), QStringLiteral("Larkspin"));
    // Kept for the tool tip below, which has to carry the same picture.
    const SniIconPixmapList icon = host_->icon(service);
    ASSERT_EQ(icon.size(), 1);
    // The item sends the picture as adapted for light and dark trays, so the expected one takes
    // the same path. Images of different pixel formats do not compare equal, hence the conversion.
    EXPECT_EQ(sniImage(icon[0]), TrayStatusItem::readableOnAnyTray(bars()).convertToFormat(QImage::Format_ARGB32));

    // The tool tip: the icon as it shows, the song's title over its artist.
    item->setToolTip({QStringLiteral("Ada Vale – Blue Hour"), QStringLiteral("Blue Hour"), QStringLiteral("Ada Vale")});
    const SniToolTip tip = host_->toolTip(service);
    EXPECT_EQ(tip.iconName, QString());
    ASSERT_EQ(tip.icon.size(), 1);
    EXPECT_EQ(sniImage(tip.icon[0]), sniImage(icon[0]));
    EXPECT_EQ(tip.title, QStringLiteral("Blue Hour"));
    EXPECT_EQ(tip.description, QStringLiteral("Ada Vale"));
    // An empty tool tip falls back to the application's name with no description, rather than
    // leaving the host an empty bubble.
    item->setToolTip({});
    EXPECT_EQ(host_->toolTip(service).title, QStringLiteral("Larkspin"));
    EXPECT_EQ(host_->toolTip(service).description, QString());
    // The note stands in for no image.
    item->setImage({}, QStringLiteral("Larkspin"));
    EXPECT_EQ(sniImage(host_->icon(service).value(0)),
              TrayStatusItem::readableOnAnyTray(TrayStatusItem::musicNoteImage()).convertToFormat(QImage::Format_ARGB32));

    // The item is on the bus and readable before it is shown; until setVisible(true) its status
    // asks the host to keep it back.
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("Status")).toString(), QStringLiteral("Passive"));
    item->setVisible(true);
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));

    // Values that must not move with the song. Title in particular is still the application's name
    // although setTitle was called above: the song goes to the label.
    const struct {
        const char* name;
        QVariant value;
    } fixed[] = {
        {"Category", QStringLiteral("ApplicationStatus")}, {"Id", QStringLiteral("larkspin")},
        {"Title", QStringLiteral("Larkspin")},             {"ItemIsMenu", false},
    };
    for (const auto& f : fixed) {
        EXPECT_EQ(host_->itemProperty(service, QString::fromLatin1(f.name)), f.value) << f.name;
    }
    // The menu is told as an object path, which a host then calls; it has to be the very path the
    // menu answers at.
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
              SniStatusItem::menuPath());

    // Each change was told, so that a host reads it again.
    ASSERT_TRUE(spinUntil([&] { return !heard.statuses.isEmpty(); }));
    // Position 0 is the label from setTitle and position 1 the one from setLabel. value() gives an
    // empty pair if the second is missing, so the test fails here instead of reading past the end.
    EXPECT_EQ(heard.labels.value(1), std::pair(QStringLiteral("ue Hour – Ada"), QStringLiteral("00000000000000")));
    // There were two setImage and two setToolTip calls. These are lower bounds, so the item may
    // tell a change more often than it was made.
    EXPECT_GE(heard.icons, 2);
    EXPECT_GE(heard.toolTips, 2);
    // An exact list, unlike the counts above: starting out as Passive is not announced, and
    // becoming visible is announced once.
    EXPECT_EQ(heard.statuses, QStringList{QStringLiteral("Active")});
}

// The host is not started here: calling the menu takes only the item's bus name, not a watcher.
TEST_F(StatusNotifierItemTest, AHostWalksTheMenuAndClicksItsEntries)
{
    auto item = makeItem();
    const QString service = item->serviceName();
    // Listens before setMenu, so that the layout change it causes is counted too.
    MenuSignals heard(service, *bus_.service);
    QStringList ran;
    int aboutToShow = 0;
    QObject::connect(item.get(), &StatusItem::menuAboutToShow, [&] { ++aboutToShow; });
    // Ids follow the position, counted from 1 because 0 is the root: Settings is 1, the separator
    // 2, Quit_Now 3 and Nothing yet 4. The four cover an ordinary entry, a separator, a title with
    // an underscore and an entry without an action.
    item->setMenu({
        {QStringLiteral("Settings\u2026"), QStringLiteral("gearshape"), QStringLiteral("Ctrl+,"), false,
         [&] { ran << QStringLiteral("settings"); }},
        {{}, {}, {}, true, {}},
        {QStringLiteral("Quit_Now"), QStringLiteral("power"), QStringLiteral("Ctrl+Shift+Q"), false,
         [&] { ran << QStringLiteral("quit"); }},
        {QStringLiteral("Nothing yet"), {}, {}, false, {}},
    });
    const DBusMenuLayoutItem root = host_->layout(service, SniStatusItem::menuPath());
    ASSERT_EQ(root.id, 0);
    // Tells the host that the root has children to show.
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 4);
    const auto& settings = root.children[0].properties;
    EXPECT_EQ(root.children[0].id, 1);
    EXPECT_EQ(settings.value(QStringLiteral("label")).toString(), QStringLiteral("Settings\u2026"));
    // The menu is described with the application's own icon names; the host gets the name its icon
    // theme knows, so gearshape arrives as preferences-system.
    EXPECT_EQ(settings.value(QStringLiteral("icon-name")).toString(), QStringLiteral("preferences-system"));
    EXPECT_TRUE(settings.value(QStringLiteral("enabled")).toBool());
    // A shortcut is a list of key combinations, each a list of keys, so "Ctrl+," becomes one
    // combination of "Control" and ",". Nested types like this reach the test still packed, which
    // is why qdbus_cast is used.
    EXPECT_EQ(qdbus_cast<DBusMenuShortcut>(settings.value(QStringLiteral("shortcut"))),
              (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral(",")}}));
    EXPECT_EQ(root.children[1].properties.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));
    const auto& quit = root.children[2].properties;
    // In this protocol a single underscore marks the access key and is not drawn, so one that
    // belongs to the title has to be doubled.
    EXPECT_EQ(quit.value(QStringLiteral("label")).toString(), QStringLiteral("Quit__Now"));
    EXPECT_EQ(qdbus_cast<DBusMenuShortcut>(quit.value(QStringLiteral("shortcut"))),
              (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral("Shift"), QStringLiteral("Q")}}));
    // An entry with no action has nothing to run and is shown greyed out.
    EXPECT_FALSE(root.children[3].properties.value(QStringLiteral("enabled")).toBool());

    // The argument types have to match the method's signature: an int id, a string, a variant and
    // an unsigned time. The QDBusVariant wrapper and the u suffix are there for that; a plain
    // string or a signed 0 would be another signature.
    const auto event = [&](int id, const QString& name) {
        return host_->call(service, SniStatusItem::menuPath(), test::TestTrayHost::menuInterface,
                           QStringLiteral("Event"),
                           {id, name, QVariant::fromValue(QDBusVariant(QString())), 0u});
    };
    // A host asks this before it opens the root menu, which lets the application bring its entries
    // up to date.
    EXPECT_EQ(host_->call(service, SniStatusItem::menuPath(), test::TestTrayHost::menuInterface,
                          QStringLiteral("AboutToShow"), {0})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(aboutToShow, 1);
    // A host that only tells the menu opened is heard as one that asks first;
    // an entry's events or the menu closing are not.
    EXPECT_EQ(event(0, QStringLiteral("opened")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(aboutToShow, 2);
    // Only the first of the three counts, as it alone is the root being opened: the count goes
    // from 2 to 3, not to 5 or 6.
    const DBusMenuEventList opened{{0, QStringLiteral("opened"), QDBusVariant(QString()), 0},
                                   {1, QStringLiteral("opened"), QDBusVariant(QString()), 0},
                                   {0, QStringLiteral("closed"), QDBusVariant(QString()), 0}};
    EXPECT_EQ(host_->call(service, SniStatusItem::menuPath(), test::TestTrayHost::menuInterface,
                          QStringLiteral("EventGroup"), {QVariant::fromValue(opened)})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(aboutToShow, 3);
    // Hovering is accepted and runs nothing. The clicks that follow go to Quit, the separator, the
    // entry without an action and Settings; the two in the middle get an ordinary reply but run
    // nothing either.
    EXPECT_EQ(event(3, QStringLiteral("hovered")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(3, QStringLiteral("clicked")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(2, QStringLiteral("clicked")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(4, QStringLiteral("clicked")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(event(1, QStringLiteral("clicked")).type(), QDBusMessage::ReplyMessage);
    // Entry 99 does not exist, which is an error, unlike a click on a known entry that does
    // nothing.
    EXPECT_EQ(event(99, QStringLiteral("clicked")).type(), QDBusMessage::ErrorMessage);
    // A reply does not promise that the action has run already, so the test waits for both. The
    // order is that of the clicks, entry 3 before entry 1.
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("quit"), QStringLiteral("settings")}));

    // Titles and shortcuts that change reach the host.
    item->setMenuEntryTitle(0, QStringLiteral("\u25CF Install Update\u2026"));
    // The setters count positions from 0 while the bus ids count from 1, so position 2 is entry 3.
    // An empty shortcut takes the property away instead of sending an empty one.
    item->setMenuEntryShortcut(2, {});
    const DBusMenuLayoutItem changed = host_->layout(service, SniStatusItem::menuPath());
    ASSERT_TRUE(spinUntil([&] { return heard.changed.size() == 2; }));
    // The one layout change is from setMenu. A new title or shortcut is told as a property change,
    // which spares the host from reading the whole menu again.
    EXPECT_EQ(heard.layouts, QList<int>{0});
    EXPECT_EQ(heard.changed, (QList<std::pair<int, QString>>{{1, QStringLiteral("label")},
                                                             {3, QStringLiteral("-shortcut")}}));
    EXPECT_EQ(changed.children.value(0).properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("\u25CF Install Update\u2026"));
    EXPECT_FALSE(changed.children.value(2).properties.contains(QStringLiteral("shortcut")));

    // Asks for two ids, one of them unknown, and for one property by name. The answer leaves out
    // entry 99 and every property other than the label.
    const QDBusMessage group = host_->call(service, SniStatusItem::menuPath(), test::TestTrayHost::menuInterface,
                                           QStringLiteral("GetGroupProperties"),
                                           {QVariant::fromValue(QList<int>{1, 99}), QStringList{QStringLiteral("label")}});
    const auto props = qdbus_cast<DBusMenuItemPropertiesList>(group.arguments().value(0));
    ASSERT_EQ(props.size(), 1);
    EXPECT_EQ(props[0].properties.keys(), QStringList{QStringLiteral("label")});
    // A layout below an unknown parent is an error, not an empty menu. The -1 asks for all depths
    // and the empty list for all properties.
    EXPECT_EQ(host_->call(service, SniStatusItem::menuPath(), test::TestTrayHost::menuInterface,
                          QStringLiteral("GetLayout"), {42, -1, QStringList()})
                  .type(),
              QDBusMessage::ErrorMessage);
    // The Properties interface wraps its result in a variant, so it is unpacked twice. The version
    // has to be unsigned, hence 3u.
    EXPECT_EQ(host_->call(service, SniStatusItem::menuPath(), "org.freedesktop.DBus.Properties",
                          QStringLiteral("Get"), {test::TestTrayHost::menuInterface, QStringLiteral("Version")})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant(),
              QVariant(3u));
}

// Calls the item's three click methods in turn, with a screen position as the host would give it,
// and compares the button that comes out.
TEST_F(StatusNotifierItemTest, ClicksFromTheHostAreTheItemsClicks)
{
    auto item = makeItem();
    const QString service = item->serviceName();
    QList<StatusItem::Click> clicks;
    QObject::connect(item.get(), &StatusItem::clicked, [&](const StatusItem::Click& click) { clicks.append(click); });
    // Before the first click nobody has said where the item is.
    EXPECT_FALSE(item->buttonGeometry());
    const struct {
        const char* method;
        StatusItem::Button button;
    } cases[] = {
        {"Activate", StatusItem::Button::left},
        {"SecondaryActivate", StatusItem::Button::middle},
        {"ContextMenu", StatusItem::Button::right},
    };
    for (const auto& c : cases) {
        // Emptied for each method, so that a size of 1 means one click for this call and not a
        // sum.
        clicks.clear();
        const QDBusMessage reply = host_->call(service, SniStatusItem::itemPath(), test::TestTrayHost::itemInterface,
                                               QString::fromLatin1(c.method), {1200, 14});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method;
        ASSERT_EQ(clicks.size(), 1) << c.method;
        EXPECT_EQ(clicks[0].button, c.button) << c.method;
        // The panel hangs under the click.
        ASSERT_TRUE(item->buttonGeometry()) << c.method;
        // The item learns its place only from the click's coordinates, so the geometry is a small
        // area that holds the point, at most 32 wide, and not the true outline of the icon.
        EXPECT_TRUE(item->buttonGeometry()->contains(QPoint(1200, 14))) << c.method;
        EXPECT_LE(item->buttonGeometry()->width(), 32) << c.method;
    }
    // A host that cannot tell where the item is says 0, 0: the panel then
    // takes its place without an anchor.
    host_->call(service, SniStatusItem::itemPath(), test::TestTrayHost::itemInterface, QStringLiteral("Activate"),
                {0, 0});
    // The place from the earlier clicks is forgotten too; keeping it would hang the panel under an
    // old position.
    EXPECT_FALSE(item->buttonGeometry());
    // The Activate at 0, 0 may have been recorded as a click, so the list is emptied before
    // scrolling is tried.
    clicks.clear();
    host_->call(service, SniStatusItem::itemPath(), test::TestTrayHost::itemInterface, QStringLiteral("Scroll"),
                {3, QStringLiteral("vertical")});
    EXPECT_TRUE(clicks.isEmpty());
}

// Wrong types, missing arguments and unknown names come first from the watcher and then from the
// host. The item has to answer each call and still work afterwards.
TEST_F(StatusNotifierItemTest, GarbageFromTheHostIsRefusedWithoutHarm)
{
    // A watcher that answers whether a host is there with a word.
    host_->watcher().properties.insert(QStringLiteral("IsStatusNotifierHostRegistered"), QStringLiteral("yes"));
    // A registration reply carries no values; this one brings a word and a number that nobody
    // asked for.
    host_->watcher().methods[QStringLiteral("RegisterStatusNotifierItem")] = [](const QDBusMessage& call) {
        return call.createReply(QVariantList{QStringLiteral("odd"), 7});
    };
    ASSERT_TRUE(host_->start());
    StatusNotifierHostWatch watch(*bus_.app);
    // The optional is empty until the watcher has answered, so the test waits for an answer of any
    // kind. One that is not a yes or no then counts as no host.
    ASSERT_TRUE(spinUntil([&] { return watch.isHostPresent().has_value(); }));
    EXPECT_FALSE(*watch.isHostPresent());

    auto item = makeItem();
    const QString service = item->serviceName();
    int clicks = 0;
    QObject::connect(item.get(), &StatusItem::clicked, [&] { ++clicks; });
    // In order: words for coordinates, no coordinates, an unknown method, a word for an entry id,
    // numbers for an event's name and data, and a property of an entry that does not exist. The
    // last call mixes the root, which is known, with entry 5, which is not, as no menu was set.
    const struct {
        const char* path;
        const char* interface;
        const char* method;
        QVariantList arguments;
    } calls[] = {
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {QStringLiteral("x"), QStringLiteral("y")}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {}},
        {"/StatusNotifierItem", "org.kde.StatusNotifierItem", "NoSuchThing", {1}},
        {"/MenuBar", "com.canonical.dbusmenu", "GetLayout", {QStringLiteral("root")}},
        {"/MenuBar", "com.canonical.dbusmenu", "Event", {1, 2, 3}},
        {"/MenuBar", "com.canonical.dbusmenu", "GetProperty", {7, QStringLiteral("label")}},
        {"/MenuBar", "com.canonical.dbusmenu", "AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 5})}},
    };
    for (const auto& c : calls) {
        const QDBusMessage reply = host_->call(service, QString::fromLatin1(c.path), QString::fromLatin1(c.interface),
                                               QString::fromLatin1(c.method), c.arguments);
        if (QByteArray(c.method) == "AboutToShowGroup") {
            // The entry it does not know comes back as an error id.
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
            // The method gives back two lists, first the entries that need an update and then the
            // ids it could not find; the second is the one checked.
            EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{5});
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method;
        }
    }
    EXPECT_EQ(clicks, 0);
    // The item still answers.
    item->setTitle(QStringLiteral("Still here"));
    EXPECT_EQ(host_->label(service), QStringLiteral("Still here"));
}

// Qt's tray icons of this process hold org.kde.StatusNotifierItem-<pid>-<n>,
// counted from 1: our items take names of their own beside them.
TEST_F(StatusNotifierItemTest, OurNameIsNeverOneQtsTrayIconsTake)
{
    // Another connection takes the first three names of Qt's form, so an item that counted the
    // same way from 1 would find its name gone.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(bus_.impostor->registerService(
            QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(n)));
    }
    ASSERT_TRUE(host_->start());
    auto item = makeItem();
    const QString service = item->serviceName();
    EXPECT_TRUE(item->hasButton()) << service.toStdString();
    // Qt's form has nothing but digits after the process id; ours must differ there while still
    // starting the same way.
    const QRegularExpression qtForm(QStringLiteral("^org\\.kde\\.StatusNotifierItem-\\d+-\\d+$"));
    EXPECT_FALSE(qtForm.match(service).hasMatch()) << service.toStdString();
    // Having a name is not enough: the bus itself has to say that the application's connection
    // owns it and not the one that took the others.
    EXPECT_EQ(bus_.service->interface()->serviceOwner(service).value(), bus_.app->baseService());
    ASSERT_TRUE(spinUntil([&] { return host_->items.contains(service); })) << service.toStdString();
    item->setTitle(QStringLiteral("Blue Hour"));
    EXPECT_EQ(host_->label(service), QStringLiteral("Blue Hour"));
}

// Puts the real notifier item and a fake tray behind one SwitchingStatusItem, and counts what it
// reports. Whether the host is started before make() decides which of the two is in use first.
class SwitchingItemTest : public StatusNotifierItemTest {
protected:
    // trayShows says whether the fake claims that the desktop has a tray. Returns once the watch
    // has answered and one of the two items is in use, which is not always the one that stays.
    void make(bool trayShows = true)
    {
        // The fake is there from the start, so that the test can look at it
        // before it is handed over; the item takes it when it first asks.
        auto tray = std::make_shared<std::unique_ptr<test::FakeStatusItem>>(std::make_unique<test::FakeStatusItem>());
        (*tray)->tray = trayShows;
        tray_ = tray->get();
        auto notifier = makeItem();
        notifier_ = notifier.get();
        // The tray sits behind a shared_ptr because a lambda that holds a unique_ptr cannot be
        // copied. It can be handed over once; a second call would give null, so traysMade_ also
        // guards that the item asks only once.
        const auto makeTray = [this, tray]() -> std::unique_ptr<StatusItem> {
            ++traysMade_;
            return std::move(*tray);
        };
        item_ = std::make_unique<SwitchingStatusItem>(makeTray, std::move(notifier),
                                                      std::make_unique<StatusNotifierHostWatch>(*bus_.app),
                                                      [this](const QString& line) { logLines_.append(line); });
        // Connected once the item is built, so the counters leave out whatever the constructor
        // itself may emit.
        QObject::connect(item_.get(), &StatusItem::showsLabelChanged, [this] { ++labelSwitches_; });
        QObject::connect(item_.get(), &StatusItem::buttonChanged, [this] { ++buttonChanges_; });
        ASSERT_TRUE(spinUntil([this] { return item_->active() != nullptr; }));
    }

    // What the status controller tells an item, as it does at launch.
    void tell(StatusItem& item)
    {
        item.setMenu({{QStringLiteral("Settings\u2026"), {}, {}, false, [] {}},
                      {QStringLiteral("Quit Larkspin"), {}, QStringLiteral("Ctrl+Q"), false, [] {}}});
        // Changed after the menu is set, so a switch has to carry over the entries as they are
        // now, not as setMenu first gave them.
        item.setMenuEntryTitle(0, QStringLiteral("Settings now"));
        item.setMenuEntryShortcut(0, QStringLiteral("Ctrl+,"));
        item.setImage(bars(), QStringLiteral("Larkspin"));
        item.setTitle(QStringLiteral("Blue Hour"));
        item.setToolTip({QStringLiteral("Blue Hour – Ada Vale"), QStringLiteral("Blue Hour"), QStringLiteral("Ada Vale")});
        item.setAccessibilityLabel(QStringLiteral("Blue Hour – Ada Vale"));
        item.setVisible(true);
    }

    // These two only look: item_ owns the notifier from the start and the tray once it was asked
    // for. They must not be used after item_ is gone.
    test::FakeStatusItem* tray_ = nullptr;
    SniStatusItem* notifier_ = nullptr;
    std::unique_ptr<SwitchingStatusItem> item_;
    int labelSwitches_ = 0;
    int buttonChanges_ = 0;
    int traysMade_ = 0;
    QStringList logLines_;
};

// A watcher that answers our registration with an error, or not at all in
// time, shows nothing of ours: the tray stands in, and the log says why once.
TEST_F(SwitchingItemTest, AWatcherThatRefusesTheItemLeavesItToTheTray)
{
    host_->watcher().methods[QStringLiteral("RegisterStatusNotifierItem")] = [](const QDBusMessage& call) {
        return call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no items today"));
    };
    ASSERT_TRUE(host_->start());
    make();
    // make() may return while the notifier is still in use and its registration unanswered; the
    // refusal then moves the item to the tray.
    ASSERT_TRUE(spinUntil([this] { return item_->active() == tray_; }));
    tell(*item_);
    EXPECT_EQ(notifier_->registration(), SniStatusItem::Registration::refused);
    EXPECT_TRUE(tray_->isVisible());
    // tell() asked for the item to be shown, yet only the tray may show, or the user could see two
    // icons.
    EXPECT_FALSE(notifier_->isVisible());
    EXPECT_FALSE(item_->showsLabel());
    ASSERT_EQ(logLines_.size(), 1);
    EXPECT_TRUE(logLines_[0].contains(QStringLiteral("no items today"))) << logLines_[0].toStdString();
    // The time an answer may take runs out without a second word.
    clock_.advance(SniStatusItem::registrationTimeout * 2);
    // Handles what the advance may have queued, so that a late switch or a second log line would
    // be caught below.
    QCoreApplication::processEvents();
    EXPECT_EQ(item_->active(), tray_);
    EXPECT_EQ(logLines_.size(), 1);
}

TEST_F(SwitchingItemTest, AWatcherThatDoesNotAnswerInTimeLeavesItToTheTrayUntilItDoes)
{
    // Holds the call back so that it can be answered later. The empty message returned by the
    // handler stands for no reply at all.
    std::optional<QDBusMessage> unanswered;
    host_->watcher().methods[QStringLiteral("RegisterStatusNotifierItem")] = [&](const QDBusMessage& call) {
        unanswered = call;
        return QDBusMessage();
    };
    ASSERT_TRUE(host_->start());
    make();
    ASSERT_TRUE(spinUntil([&] { return unanswered.has_value(); }));
    QCoreApplication::processEvents();
    // While the answer may still come, our item is the one in use.
    EXPECT_EQ(item_->active(), notifier_);
    EXPECT_EQ(notifier_->registration(), SniStatusItem::Registration::awaiting);
    // One millisecond short of the limit nothing has changed and nothing is logged; the next one
    // completes it and the tray takes over. This pins the exact moment.
    clock_.advance(SniStatusItem::registrationTimeout - std::chrono::milliseconds(1));
    EXPECT_EQ(item_->active(), notifier_);
    EXPECT_TRUE(logLines_.isEmpty());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(item_->active(), tray_);
    // An item the watcher has not taken draws no label, nor does the tray:
    // there was never a label to switch.
    EXPECT_EQ(labelSwitches_, 0);
    ASSERT_EQ(logLines_.size(), 1);
    EXPECT_TRUE(logLines_[0].contains(QStringLiteral("no answer"))) << logLines_[0].toStdString();

    // The answer comes after all: the watcher holds our item, which shows.
    ASSERT_TRUE(bus_.service->send(unanswered->createReply()));
    ASSERT_TRUE(spinUntil([this] { return item_->active() == notifier_; }));
    EXPECT_EQ(notifier_->registration(), SniStatusItem::Registration::accepted);
    // Being accepted late is not worth a line; the one in the log is still that of the timeout.
    EXPECT_EQ(logLines_.size(), 1);
}

TEST_F(SwitchingItemTest, WithoutAWatcherTheTrayShows)
{
    // The host was not started, so there is no watcher on the bus and the tray is asked for at
    // once.
    make();
    EXPECT_EQ(item_->active(), tray_);
    EXPECT_EQ(traysMade_, 1);
    tell(*item_);
    // Visible and with a title, the item still draws no label, because the tray has no place for
    // one.
    EXPECT_FALSE(item_->showsLabel());
    EXPECT_TRUE(tray_->isVisible());
    EXPECT_FALSE(notifier_->isVisible());
    EXPECT_EQ(tray_->toolTip, QStringLiteral("Blue Hour – Ada Vale"));
    EXPECT_EQ(labelSwitches_, 0);
}

// Until the bus answers the item counts as shown; learning that neither a
// host nor a tray is there is news for whoever would otherwise show nothing.
TEST_F(SwitchingItemTest, WithNeitherAWatcherNorATrayTheItemSaysItHasNoButton)
{
    make(false);
    // The tray is the item in use even though it cannot be seen; nothing else is left to switch
    // to.
    EXPECT_EQ(item_->active(), tray_);
    EXPECT_FALSE(item_->hasButton());
    EXPECT_EQ(buttonChanges_, 1);
}

// Goes from host to tray, back to the host and to the tray again. labelSwitches_ grows by one at
// each of the first three changes: 1 when shown, 2 when the host leaves, 3 when it returns.
TEST_F(SwitchingItemTest, TheItemFollowsTheHostWithItsWholeState)
{
    ASSERT_TRUE(host_->start());
    make();
    ASSERT_EQ(item_->active(), notifier_);
    // Not yet shown, the item draws no label.
    EXPECT_FALSE(item_->showsLabel());
    tell(*item_);
    // Shown and taken by the watcher, it draws one: the title is drawn again.
    ASSERT_TRUE(spinUntil([this] { return item_->showsLabel(); }));
    EXPECT_EQ(labelSwitches_, 1);
    item_->setLabel(QStringLiteral("ue Hour"), QStringLiteral("0000000"));
    const QString service = notifier_->serviceName();
    EXPECT_EQ(host_->label(service), QStringLiteral("ue Hour"));
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_FALSE(tray_->isVisible());
    // Qt's tray is not even made while ours shows.
    EXPECT_EQ(traysMade_, 0);
    // Asking for the tray does not create it.
    EXPECT_EQ(item_->tray(), nullptr);

    // The panel ends: the tray takes over with everything the item was told.
    host_->stop();
    ASSERT_TRUE(spinUntil([&] { return item_->active() == tray_; }));
    EXPECT_EQ(traysMade_, 1);
    EXPECT_EQ(labelSwitches_, 2);
    EXPECT_FALSE(notifier_->isVisible());
    EXPECT_TRUE(tray_->isVisible());
    EXPECT_EQ(tray_->title(), QStringLiteral("Blue Hour"));
    EXPECT_EQ(tray_->toolTip, QStringLiteral("Blue Hour – Ada Vale"));
    // The fake's label is the accessibility text, not the piece of the title that setLabel gave to
    // the notifier.
    EXPECT_EQ(tray_->label, std::optional(QStringLiteral("Blue Hour – Ada Vale")));
    EXPECT_EQ(tray_->image, bars());
    EXPECT_EQ(tray_->entryTitles(), (QStringList{QStringLiteral("Settings now"), QStringLiteral("Quit Larkspin")}));
    EXPECT_EQ(tray_->entries.value(0).shortcut, QStringLiteral("Ctrl+,"));
    // The piece "ue Hour" is not passed on, since the tray draws no label that could move.
    EXPECT_EQ(tray_->labelUpdates, 0);

    // Only the item in use speaks for the status item.
    int clicks = 0;
    QObject::connect(item_.get(), &StatusItem::clicked, [&] { ++clicks; });
    // The notifier still has its bus name and can be called while the tray is in use, so its
    // clicks have to be held back here.
    host_->call(service, SniStatusItem::itemPath(), test::TestTrayHost::itemInterface, QStringLiteral("Activate"),
                {1, 1});
    EXPECT_EQ(clicks, 0);
    emit tray_->clicked({});
    EXPECT_EQ(clicks, 1);

    // It comes back: our item registers again and shows once more.
    const auto registrations = host_->items.size();
    // Set while the tray is in use: the notifier has to show this tool tip when it returns, not
    // the one it had when it was left.
    item_->setToolTip({QStringLiteral("Next – Song"), QStringLiteral("Next"), QStringLiteral("Song")});
    ASSERT_TRUE(host_->start());
    ASSERT_TRUE(spinUntil([&] { return item_->active() == notifier_ && host_->items.size() > registrations; }));
    // The item registers under the same bus name as before, so service is still good for the calls
    // that follow.
    EXPECT_EQ(host_->items.last(), service);
    EXPECT_EQ(labelSwitches_, 3);
    EXPECT_FALSE(tray_->isVisible());
    EXPECT_EQ(host_->toolTip(service).title, QStringLiteral("Next"));
    EXPECT_EQ(host_->toolTip(service).description, QStringLiteral("Song"));
    EXPECT_EQ(host_->itemProperty(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    const DBusMenuLayoutItem menu = host_->layout(service, SniStatusItem::menuPath());
    EXPECT_EQ(menu.children.value(0).properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Settings now"));

    // Gone once more, the panel leaves it to the same tray as before.
    host_->stop();
    ASSERT_TRUE(spinUntil([&] { return item_->active() == tray_; }));
    EXPECT_TRUE(tray_->isVisible());
    EXPECT_EQ(traysMade_, 1);
}

} // namespace
} // namespace larkspin

#include "StatusNotifierItemViewTest.moc"
