/*
 * Wraps a precise QTimer so that it runs only while enabled, not held and given a positive
 * interval, with apply() deciding from those three. Holding stores the countdown left, and release
 * runs that remainder once as a short tick. onTimeout then restarts whole intervals before passing
 * the tick on.
 */
#include "GameTimer.h"

#include <algorithm>

namespace qob {

GameTimer::GameTimer(int intervalMs, QObject* parent)
    : QObject(parent), m_interval(std::max(0, intervalMs)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GameTimer::onTimeout);
}

void GameTimer::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    // A switch forgets any held remainder, so release starts a whole countdown.
    m_left = -1;
    apply();
}

void GameTimer::setInterval(int ms) {
    ms = std::max(0, ms);
    if (ms == m_interval) return;
    m_interval = ms;
    m_left = -1;
    if (m_enabled) apply();
}

void GameTimer::setHeld(bool held) {
    if (held == m_held) return;
    m_held = held;
    if (held) {
        m_left = m_timer.isActive() ? std::max(0, m_timer.remainingTime()) : -1;
        m_timer.stop();
        return;
    }
    if (m_enabled && m_interval > 0 && m_left >= 0) {
        m_short = true;
        m_timer.start(std::min(m_left, m_interval));
    } else {
        apply();
    }
    m_left = -1;
}

void GameTimer::onTimeout() {
    if (m_short) {
        // Back to whole intervals after the rest of the held countdown.
        m_short = false;
        m_timer.start(m_interval);
    }
    emit timeout();
}

void GameTimer::apply() {
    m_short = false;
    if (m_enabled && m_interval > 0 && !m_held)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}

}  // namespace qob
