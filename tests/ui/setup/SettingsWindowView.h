#pragma once

#include "tests/ui/setup/PagesFixture.h"
#include "tests/ui/setup/VisibleItems.h"

#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace larkspin::test {

// The settings window's real QML pages over their models, offscreen, with
// setup completed; the window's own question dialog unless a test asks for
// the fake. A fixture names the models its pages need in pageModels and
// shows the window with showWindow().
class SettingsWindowView : public PagesFixture {
protected:
    void SetUp() override
    {
        PagesFixture::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        services.confirmer = nullptr;
        settings->markSetupCompleted();
        makeModel();
    }

    // The models of the pages that have one, by page title.
    virtual QVariantMap pageModels(SetupView&) { return {}; }

    void showWindow()
    {
        SetupWindowCoordinator::Services windows{*settings, *model, *defaults, clock, engine, nullptr,
                                                 [this] { return updater.available(); }, QStringLiteral("1.4"),
                                                 QStringLiteral("87"), {}, QStringLiteral("Larkspin"),
                                                 [this](SetupView& view) { return pageModels(view); }, &services,
                                                 unfilled, {}};
        coordinator = std::make_unique<SetupWindowCoordinator>(std::move(windows));
        coordinator->show(SetupStartSection::settings);
        window = coordinator->window();
        ASSERT_TRUE(window);
        window->resize(760, 960);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void open(const QString& page)
    {
        coordinator->view()->selectSection(page);
        QCoreApplication::processEvents();
    }

    QList<QQuickItem*> items(const QString& name) const { return visibleItems(window->contentItem(), name); }
    QQuickItem* item(const QString& name) const
    {
        const auto found = items(name);
        return found.size() == 1 ? found[0] : nullptr;
    }

    // Scrolls the page to the item, then clicks its middle as a user would.
    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        // A frame lays out what changed since the last one.
        window->grabWindow();
        if (auto* scroller = item(QStringLiteral("pageScroller"))) {
            auto* content = qvariant_cast<QQuickItem*>(scroller->property("contentItem"));
            const QPointF at = target->mapToItem(content, {target->width() / 2, target->height() / 2});
            const double maxY = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
            scroller->setProperty("contentY", std::clamp(at.y() - scroller->height() / 2, 0.0, maxY));
            window->grabWindow();
        }
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    void click(const QString& name) { click(item(name)); }
    QString text(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<none>");
    }
    // The shown segment of a segmented control titled `title`.
    QQuickItem* segmentTitled(const QString& title) const
    {
        for (QQuickItem* segment : items(QStringLiteral("segment")))
            if (segment->property("modelData").toMap().value(QStringLiteral("title")) == title)
                return segment;
        return nullptr;
    }
    QString subtitleOf(const QString& rowName) const
    {
        QQuickItem* row = item(rowName);
        return row ? row->property("subtitle").toString() : QStringLiteral("<none>");
    }
    QString titleOf(const QString& rowName) const
    {
        QQuickItem* row = item(rowName);
        return row ? row->property("title").toString() : QStringLiteral("<none>");
    }
    // Types into the focused field, a key at a time.
    void type(const QString& typed)
    {
        for (const QChar c : typed)
            QTest::keyClick(window, c.toLatin1());
        QCoreApplication::processEvents();
    }

    // The pages this system leaves out of the sidebar.
    QSet<SetupSection> unfilled;
    QQmlEngine engine;
    std::unique_ptr<SetupWindowCoordinator> coordinator;
    QQuickWindow* window = nullptr;
};

} // namespace larkspin::test
