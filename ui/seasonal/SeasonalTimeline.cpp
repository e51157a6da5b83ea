/*
 * Drives all subscribed decorations from one repeating timer. The first subscriber starts it, each
 * frame hands out one shared time and schedules the next, and the last to leave cancels it.
 * Clients are held as raw pointers, so each must unsubscribe before it is destroyed.
 */
#include "ui/seasonal/SeasonalTimeline.h"

#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace larkspin {

namespace {

// 1 January 2001, 00:00:00 UTC in milliseconds since 1970.
constexpr std::int64_t referenceDateMs = 978'307'200'000;

} // namespace

double decorationTime(Clock::TimePoint time)
{
    return static_cast<double>(time.time_since_epoch().count() - referenceDateMs) / 1000.0;
}

SeasonalTimeline::SeasonalTimeline(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

SeasonalTimeline::~SeasonalTimeline()
{
    // Sent while the client list still exists, so a client may call unsubscribe in answer.
    emit retiring();
}

SeasonalTimeline* SeasonalTimeline::of(const QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    return engine->findChild<SeasonalTimeline*>(QString(), Qt::FindDirectChildrenOnly);
}

void SeasonalTimeline::install(Clock& clock, QQmlEngine& engine)
{
    // The old timeline goes first, so its clients are told before the new one exists and of() has
    // only one child to find.
    delete of(&engine);
    new SeasonalTimeline(clock, &engine);
}

double SeasonalTimeline::now() const
{
    return decorationTime(clock_.now());
}

void SeasonalTimeline::subscribe(Client* client)
{
    if (std::find(clients_.begin(), clients_.end(), client) != clients_.end()) {
        return;
    }
    clients_.push_back(client);
    if (!timer_.isActive()) {
        scheduleFrame();
    }
    if (clients_.size() == 1) {
        emit hasSubscribersChanged();
    }
}

void SeasonalTimeline::unsubscribe(Client* client)
{
    const auto left = std::remove(clients_.begin(), clients_.end(), client);
    if (left == clients_.end()) {
        return;
    }
    clients_.erase(left, clients_.end());
    if (clients_.empty()) {
        timer_.cancel();
        emit hasSubscribersChanged();
    }
}

void SeasonalTimeline::frame()
{
    const double t = now();
    // A client may stop (and leave the list) while it draws its frame.
    const std::vector<Client*> clients = clients_;
    for (Client* client : clients) {
        // Checked against the live list, because an earlier client's frame may have removed this
        // one and its pointer may no longer be valid. A client added during the frame waits for
        // the next.
        if (std::find(clients_.begin(), clients_.end(), client) != clients_.end()) {
            client->timelineFrame(t);
        }
    }
    if (!clients_.empty()) {
        scheduleFrame();
        emit framed();
    }
}

void SeasonalTimeline::scheduleFrame()
{
    // The guard turns a callback that arrives after the timeline's deletion into a no-op.
    QPointer<SeasonalTimeline> self(this);
    timer_ = clock_.after(frameInterval, [self] {
        if (self) {
            self->frame();
        }
    });
}

} // namespace larkspin
