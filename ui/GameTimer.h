#pragma once

#include <QObject>
#include <QTimer>

namespace qob {

// A window timer with an Enabled switch and an Interval: it ticks every interval
// while enabled. An interval of 0 means no ticks at all (a bare QTimer would fire
// without pause), though the timer stays enabled. A held timer (the game paused) does
// not tick whatever its switch says; let go, it finishes the countdown it was in.
class GameTimer : public QObject {
    Q_OBJECT

  public:
    explicit GameTimer(int intervalMs, QObject* parent = nullptr);

    // Enabling a running timer does not restart its countdown.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // A new interval restarts the countdown of a running timer.
    void setInterval(int ms);
    int interval() const { return m_interval; }
    bool isTicking() const { return m_timer.isActive(); }
    // Milliseconds to the next tick while it ticks, else -1.
    int remainingTime() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

    // Holds the ticks, keeping what was left of the countdown; letting go goes on with
    // it, unless the timer was switched or given a new interval meanwhile (then it starts
    // a whole countdown, as it would have).
    void setHeld(bool held);
    bool isHeld() const { return m_held; }

  signals:
    void timeout();

  private:
    void apply();
    void onTimeout();

    QTimer m_timer;
    bool m_enabled = false;
    bool m_held = false;
    int m_interval;
    int m_left = -1;       // ms of the countdown held, -1 for none
    bool m_short = false;  // counting down what was left, not a whole interval
};

}  // namespace qob
