#include "ui/setup/SetupWindowCoordinator.h"

#include "core/ProcessMemory.h"
#include "core/UserDefaults.h"
#include "platform/WindowBlur.h"
#include "settings/SettingsStore.h"
#include "ui/setup/AppleMusicPage.h"
#include "ui/setup/Confirmer.h"
#include "ui/setup/GeneralPage.h"
#include "ui/setup/HelpPage.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/ShortcutsPages.h"
#include "ui/setup/SurfacePages.h"
#include "ui/setup/YouTubePage.h"
#include "ui/setup/SetupWindowPolicy.h"
#include "ui/chrome/SeeThroughWindow.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>
#include <limits>

namespace larkspin {

struct SetupWindowCoordinator::Hosted {
    // The window owns its content, and the content its view.
    QPointer<QQuickWindow> window;
    QPointer<SetupView> view;
    // The guided card's own engine, made for it alone; deleted after the
    // window, whose QML objects it runs.
    QPointer<QQmlEngine> engine;
};

namespace {

const QUrl contentUrl(QStringLiteral("qrc:/qt/qml/Larkspin/SetupWindowContent.qml"));

// A closed window and the engine made for it alone, deleted together, the
// window first: the engine runs the window's QML objects until they are
// gone. Without an engine of its own, what the shared engine holds for the
// window only is dropped instead.
class Leftovers final : public QObject {
public:
    Leftovers(QQuickWindow* window, QQmlEngine* own, QQmlEngine* shared)
        : window_(window), own_(own), shared_(shared)
    {
    }
    ~Leftovers() override
    {
        delete window_.data();
        if (own_) {
            delete own_.data();
        } else if (shared_) {
            shared_->collectGarbage();
            shared_->trimComponentCache();
        }
        ProcessMemory::giveBackFreedPages();
    }

private:
    QPointer<QQuickWindow> window_;
    QPointer<QQmlEngine> own_;
    QPointer<QQmlEngine> shared_;
};

} // namespace

SetupWindowCoordinator::SetupWindowCoordinator(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
}

SetupWindowCoordinator::~SetupWindowCoordinator()
{
    for (auto* hosted : {settings_.get(), replay_.get(), overCard_.get()}) {
        if (hosted && hosted->window) {
            // Hidden first, while the window is whole: its pages hear it
            // hide (and leave a shortcut recording) before it goes.
            hosted->window->hide();
            delete hosted->window.data();
        }
        if (hosted && hosted->engine) {
            delete hosted->engine.data();
        }
    }
}

QQuickWindow* SetupWindowCoordinator::window() const
{
    return settings_ ? settings_->window.data() : nullptr;
}

QQuickWindow* SetupWindowCoordinator::replayWindow() const
{
    return replay_ ? replay_->window.data() : nullptr;
}

SetupView* SetupWindowCoordinator::view() const
{
    return settings_ ? settings_->view.data() : nullptr;
}

SetupView* SetupWindowCoordinator::replayView() const
{
    return replay_ ? replay_->view.data() : nullptr;
}

QQuickWindow* SetupWindowCoordinator::windowOverCard() const
{
    return overCard_ ? overCard_->window.data() : nullptr;
}

SetupView* SetupWindowCoordinator::viewOverCard() const
{
    return overCard_ ? overCard_->view.data() : nullptr;
}

void SetupWindowCoordinator::show(SetupStartSection startSection)
{
    services_.model.setStartSectionPreference(startSection);
    if (!window()) {
        const bool completed = services_.settings.setupCompleted();
        settings_ = completed ? buildSettingsWindow(false)
                              : build(true, false, SetupWindowPolicy::guidedWidth, SetupWindowPolicy::guidedHeight);
        windowIsGuidedFlow_ = !completed;
        if (!settings_) {
            return;
        }
        front(settings_->window);
        if (onShow) {
            onShow();
        }
        return;
    }
    if (windowIsGuidedFlow_) {
        // Fronting the card would answer "Settings…" with the window already
        // in front: the settings open above it instead, and the card keeps
        // its page for when the user comes back to it.
        if (!overCard_) {
            overCard_ = buildSettingsWindow(true);
        }
        if (!overCard_) {
            return;
        }
        front(overCard_->window);
        overCard_->view->applyStartSection(startSection);
    } else {
        front(window());
    }
    services_.model.refreshStatus();
    if (onShow) {
        onShow();
    }
}

std::unique_ptr<SetupWindowCoordinator::Hosted> SetupWindowCoordinator::buildSettingsWindow(bool pagesWhileSetupOpen)
{
    std::optional<double> stored;
    const QString key = QString::fromLatin1(heightKey);
    if (services_.defaults.contains(key)) {
        stored = services_.defaults.doubleValue(key, std::numeric_limits<double>::quiet_NaN());
    }
    const double height = SetupWindowPolicy::settingsHeight(stored);
    auto hosted = build(false, false, SetupWindowPolicy::settingsWidth, height, pagesWhileSetupOpen);
    if (!hosted) {
        return nullptr;
    }
    QQuickWindow* built = hosted->window;
    connect(built, &QWindow::heightChanged, this, [this, built] { heightChanged(built); });
    return hosted;
}

void SetupWindowCoordinator::showGuidedReplay()
{
    if (QQuickWindow* existing = replayWindow()) {
        existing->show();
        existing->raise();
        return;
    }
    replay_ = build(true, true, SetupWindowPolicy::guidedWidth, SetupWindowPolicy::guidedHeight);
    if (replay_) {
        front(replay_->window);
    }
}

std::unique_ptr<SetupWindowCoordinator::Hosted> SetupWindowCoordinator::build(bool guided, bool replay, double width,
                                                                              double height, bool pagesWhileSetupOpen)
{
    auto hosted = std::make_unique<Hosted>();
    auto* window = new QQuickWindow;
    window->setTitle(services_.title);
    if (guided) {
        // The card draws its own rounded shape.
        makeSeeThrough(*window);
        // A dialog of one fixed size: a tiling desktop floats it at that size
        // instead of stretching the card over its tile (the dialog type on
        // X11, equal least and most sizes on Wayland).
        window->setFlags(Qt::Dialog | Qt::FramelessWindowHint);
        window->setProperty("movable", true);
        window->setMinimumSize(QSize(qRound(width), qRound(height)));
        window->setMaximumSize(QSize(qRound(width), qRound(height)));
        window->resize(qRound(width), qRound(height));
    } else {
        window->setColor(QColor::fromRgbF(0.118f, 0.118f, 0.125f));
        // A dialog, so that a tiling desktop floats it; its width is fixed
        // and its height kept within the range its pages are laid out for.
        window->setFlags(Qt::Dialog);
        window->setMinimumSize(QSize(qRound(width), qRound(SetupWindowPolicy::minimumHeight)));
        window->setMaximumSize(QSize(qRound(width), qRound(SetupWindowPolicy::maximumHeight)));
        window->resize(qRound(width), qRound(height));
    }

    QPointer<QQuickWindow> guard(window);
    SetupView::Services viewServices{services_.settings, services_.model, services_.defaults,
                                     services_.updateAvailable, services_.shortVersion, services_.buildVersion,
                                     [guard] {
                                         if (guard) {
                                             guard->close();
                                         }
                                     },
                                     services_.openQuickSearch,
                                     services_.unfilled,
                                     pagesWhileSetupOpen};
    auto* view = new SetupView(std::move(viewServices), replay, window);
    QVariantMap initial{{QStringLiteral("view"), QVariant::fromValue(view)}, {QStringLiteral("guided"), guided}};
    if (guided) {
        initial.insert(QStringLiteral("translucent"), services_.blur && services_.blur->blurBehindIfAvailable(*window));
    }
    if (!replay && services_.pageModels) {
        initial.insert(QStringLiteral("pageModels"), services_.pageModels(*view));
    }
    if (!replay && services_.pages) {
        addPages(*view, *window, initial);
    }
    if (guided && services_.onboardingFlow) {
        initial.insert(QStringLiteral("onboarding"), QVariant::fromValue(services_.onboardingFlow(*view)));
    }

    QQmlEngine* engine = &services_.engine;
    if (guided && services_.cardEngine) {
        if (std::unique_ptr<QQmlEngine> own = services_.cardEngine()) {
            hosted->engine = own.release();
            engine = hosted->engine;
        }
    }
    QQmlComponent component(engine, contentUrl);
    // Qt 6.4 crashes creating a component that failed to load.
    QObject* made = component.isReady() ? component.createWithInitialProperties(initial) : nullptr;
    auto* content = qobject_cast<QQuickItem*>(made);
    if (!content) {
        qWarning("settings: the window's content did not load: %s", qPrintable(component.errorString()));
        delete made;
        delete window;
        delete hosted->engine.data();
        return nullptr;
    }
    content->setParent(window);
    content->setParentItem(window->contentItem());
    // The view goes with its content, not before it.
    view->setParent(content);

    connect(window, &QWindow::visibleChanged, view, [view](bool visible) {
        if (visible) {
            view->appeared();
        } else {
            view->disappeared();
        }
    });
    if (!replay) {
        window->setObjectName(QString::fromLatin1(settingsWindowIdentifier));
        window->setProperty("identifier", QString::fromLatin1(settingsWindowIdentifier));
    }
    // Told of closing by its Close event (the closing signal's argument type
    // is private to Qt Quick).
    window->installEventFilter(this);
    hosted->window = window;
    hosted->view = view;
    return hosted;
}

void SetupWindowCoordinator::addPages(SetupView& view, QQuickWindow& window, QVariantMap& initial)
{
    const SettingsPageServices& pages = *services_.pages;
    Confirmer* confirmer = pages.confirmer;
    if (!confirmer) {
        auto* dialog = new DialogConfirmer(&view);
        initial.insert(QStringLiteral("confirmer"), QVariant::fromValue<QObject*>(dialog));
        confirmer = dialog;
    }
    auto* general = new GeneralPage(services_.settings, services_.model, view, pages, *confirmer, &view);
    auto* surfaces = new SurfacePages(services_.settings, services_.model, &view, view.setupGate(),
                                     pages.statusItem, !services_.unfilled.contains(SetupSection::notch));
    auto* shortcuts =
        new ShortcutsPages(services_.settings, services_.model, pages, services_.clock, &view, view.setupGate());
    HelpPage::Inputs help{view.versionText(), services_.shortVersion, services_.buildVersion, [this] {
                              showGuidedReplay();
                          }};
    auto* helpPage = new HelpPage(services_.model, pages, std::move(help), &view);
    // A recording never outlives its page, nor the window.
    connect(&view, &SetupView::changed, shortcuts, [shortcuts, viewPointer = &view] {
        if (viewPointer->displayedSection() != SetupSection::keyboardShortcuts) {
            shortcuts->pageLeft();
        }
    });
    connect(&window, &QWindow::visibleChanged, shortcuts, [shortcuts](bool visible) {
        if (!visible) {
            shortcuts->pageLeft();
        }
    });
    QVariantMap models = initial.value(QStringLiteral("pageModels")).toMap();
    models.insert(QStringLiteral("general"), QVariant::fromValue<QObject*>(general));
    models.insert(QStringLiteral("surfaces"), QVariant::fromValue<QObject*>(surfaces));
    models.insert(QStringLiteral("shortcuts"), QVariant::fromValue<QObject*>(shortcuts));
    models.insert(QStringLiteral("help"), QVariant::fromValue<QObject*>(helpPage));
    YouTubePage::Services youtube{services_.settings,       services_.model,         *confirmer,
                                  pages.youtubeSignIn,     pages.safari, pages.youtubeHome};
    models.insert(QStringLiteral("YouTube"), QVariant::fromValue<QObject*>(new YouTubePage(std::move(youtube), &view)));
    models.insert(QStringLiteral("Apple Music"),
                  QVariant::fromValue<QObject*>(new AppleMusicPage(services_.settings, services_.model, &view, view.setupGate())));
    initial.insert(QStringLiteral("pageModels"), models);
}

void SetupWindowCoordinator::front(QQuickWindow* window)
{
    if (!window->isVisible()) {
        // Centred on the screen the first time it shows, clear of the panel.
        if (window->position().isNull()) {
            if (QScreen* screen = window->screen()) {
                const QRect area = screen->availableGeometry();
                const std::optional<QRect> panel = services_.panelFrame ? services_.panelFrame() : std::nullopt;
                window->setPosition(SetupWindowPolicy::firstPlace(area, window->size(), panel).topLeft());
            }
        }
    }
    window->show();
    window->raise();
    window->requestActivate();
}

void SetupWindowCoordinator::keepClearOf(const QRect& panel)
{
    QQuickWindow* shown = window();
    if (!shown || !shown->isVisible() || !shown->screen()) {
        return;
    }
    const QRect place = SetupWindowPolicy::clearOf(shown->screen()->availableGeometry(), shown->geometry(), panel);
    if (place != shown->geometry()) {
        shown->setPosition(place.topLeft());
    }
}

bool SetupWindowCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (auto* closing = qobject_cast<QQuickWindow*>(watched)) {
            closed(closing);
        }
    }
    return QObject::eventFilter(watched, event);
}

void SetupWindowCoordinator::closed(QQuickWindow* closing)
{
    if (replay_ && closing == replay_->window) {
        if (services_.onboarding) {
            services_.onboarding->cardDisappeared();
        }
        letGo(*replay_);
        replay_.reset();
        return;
    }
    if (settings_ && closing == settings_->window) {
        if (windowIsGuidedFlow_) {
            if (services_.onboarding) {
                services_.onboarding->cardDisappeared();
            }
            letGo(*settings_);
            settings_.reset();
            windowIsGuidedFlow_ = false;
            // Settings still open over the card are the settings window from
            // now on; the owner hears of the close when that one goes.
            if (overCard_ && overCard_->window && overCard_->window->isVisible()) {
                settings_ = std::move(overCard_);
                return;
            }
            if (overCard_ && overCard_->window) {
                letGo(*overCard_);
            }
            overCard_.reset();
        }
        resizeSettle_.cancel();
        if (onDismiss) {
            onDismiss();
        }
    }
    // Settings closed over the card leave the card open: they are kept for
    // the next show while the card stays, and the owner hears of the close
    // when the card goes.
}

void SetupWindowCoordinator::letGo(Hosted& hosted)
{
    // The window goes once its close is handled; with it its scene, its
    // images and its QML objects. Then the card's own engine, with what it
    // compiled and its script heap, or else what the settings engine
    // compiled for the window only; and the pages the allocator keeps free
    // go too: the card shows once, and the memory it drew with would
    // otherwise stay with the app all day.
    hosted.window->releaseResources();
    (new Leftovers(hosted.window, hosted.engine, &services_.engine))->deleteLater();
}

void SetupWindowCoordinator::heightChanged(QQuickWindow* resized)
{
    // Written once the user has stopped resizing, not on every step.
    const QPointer<QQuickWindow> guard(resized);
    resizeSettle_ = services_.clock.after(resizeSettleDelay, [this, guard] {
        if (guard) {
            services_.defaults.setDouble(QString::fromLatin1(heightKey), guard->height());
        }
    });
}

} // namespace larkspin
