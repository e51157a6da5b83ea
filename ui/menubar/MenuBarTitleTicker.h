#pragma once

#include <QObject>
#include <QString>

// Qt's headers go first here: moc cannot read the standard library's
// concepts that the clock's header brings in on its own.
#include "core/async/Clock.h"
#include "ui/menubar/MenuBarTickerPolicy.h"

#include <optional>

namespace larkspin {

// Steps a long song line through the status item's label on the clock. It
// moves only while animated (a song plays, the item shows, no reduce
// motion); otherwise the label stands still on the line's start and no
// timer waits. Main thread.
class MenuBarTitleTicker : public QObject {
    Q_OBJECT
public:
    explicit MenuBarTitleTicker(Clock& clock, QObject* parent = nullptr);
    ~MenuBarTitleTicker() override;

    // The same line, glyph and budget keep their place in the line.
    void show(const QString& line, const std::optional<QString>& glyph, double budget,
              const MenuBarTickerPolicy::Measure& measure, bool animated);
    void setAnimated(bool animated);
    // No line: the timer stops and the label empties.
    void clear();

    const QString& label() const { return label_; }
    const QString& guide() const { return guide_; }
    bool isAnimated() const { return animated_; }
    bool isRunning() const { return timer_.isActive(); }

signals:
    void labelChanged(const QString& label, const QString& guide);

private:
    void moveTo(qsizetype first);
    void schedule();

    Clock& clock_;
    MenuBarTickerPolicy::Tape tape_;
    QString line_;
    std::optional<QString> glyph_;
    double budget_ = -1;
    bool animated_ = false;
    bool firstRound_ = true;
    qsizetype first_ = 0;
    QString label_;
    QString guide_;
    Clock::TimerHandle timer_;
};

} // namespace larkspin
