#include "ui/panel/CreepPacing.h"

#include <QDateTime>

namespace larkspin {

namespace {

double nowMs()
{
    return double(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

CreepPacing::CreepPacing(QObject* parent) : QObject(parent)
{
    fallback_.setTimerType(Qt::PreciseTimer);
    fallback_.setSingleShot(true);
    fallback_.setInterval(kSlackMs);
    connect(&fallback_, &QTimer::timeout, this, &CreepPacing::lapsed);
}

void CreepPacing::setPacer(MarqueeLoopStepper* pacer)
{
    if (pacer_ == pacer)
        return;
    disconnect(paced_);
    pacer_ = pacer;
    if (pacer_)
        paced_ = connect(pacer_, &MarqueeLoopStepper::stepped, this, &CreepPacing::stepped);
    emit pacerChanged();
}

bool CreepPacing::hold()
{
    if (!(nowMs() - lastStepAt_ < kSlackMs))
        return false;
    waiting_ = true;
    fallback_.start();
    return true;
}

void CreepPacing::release()
{
    waiting_ = false;
    fallback_.stop();
}

void CreepPacing::stepped()
{
    lastStepAt_ = nowMs();
    if (!waiting_)
        return;
    release();
    emit due();
}

void CreepPacing::lapsed()
{
    if (!waiting_)
        return;
    waiting_ = false;
    emit due();
}

} // namespace larkspin
