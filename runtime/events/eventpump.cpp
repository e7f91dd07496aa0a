/*
** runtime/events/eventpump.cpp
** The main-thread event pump: coalesced requests for main-queue passes,
** redraw passes and scheduler polls, one wake-up at a time, each kind
** spaced by the event interval, and the pass that runs them in order
** without holding the pump's lock.
*/
#include "runtime/events/eventpump.h"
#include "qor/eventcontext.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/systimer.h"

#include <algorithm>

namespace qor {

PumpHooks &pump_hooks() {
    static PumpHooks hooks{};
    return hooks;
}

MainThreadEventHandler::~MainThreadEventHandler() { stopTimer(); }

void MainThreadEventHandler::triggerSchedDequeue() { request(mainQueueRequested); }
void MainThreadEventHandler::triggerSysqelemDequeue() { request(redrawRequested); }
void MainThreadEventHandler::triggerSchedPoll() { request(pollRequested); }

void MainThreadEventHandler::request(bool &flag) {
    const juce::ScopedLock hold(lock);
    if (flag)
        return;
    flag = true;
    trigger();
}

void MainThreadEventHandler::trigger() {
    // The running or outstanding pass looks at the flags when it ends.
    if (wakeup || inPass)
        return;
    const double wait = millisecondsUntilNextMessageisAllowed();
    wakeup = true;
    // A wait of a millisecond or less is not worth a timer.
    if (wait > 1.0)
        armTimer(static_cast<int>(wait));
    else
        postWakeup();
}

namespace {

double since(double now, double then) { return std::max(0.0, now - then); }

// Zero stands for "no constraint" when the kinds' waits are combined.
double combine(double w, double v) { return w == 0.0 ? v : std::min(w, v); }

} // namespace

double MainThreadEventHandler::millisecondsUntilNextMessageisAllowed() const {
    const juce::ScopedLock hold(lock);
    const double t = now();
    double w = 0.0;
    if (mainQueueRequested) {
        const double e = since(t, lastMainQueuePass);
        w = e < interval ? interval - e : 0.0;
    }
    // A redraw soon after the last one is spaced like the other kinds;
    // once the redraw interval has passed it adds no wait.
    if (redrawRequested) {
        const double e = since(t, lastRedrawPass);
        if (e < redrawInterval && interval > e)
            w = combine(w, interval - e);
    }
    if (pollRequested) {
        const double e = since(t, lastPoll);
        if (interval > e)
            w = combine(w, interval - e);
    }
    return w;
}

void MainThreadEventHandler::invoke() {
    // Whatever the pass runs is work of an asynchronous message, however
    // the wake-up came (posted call or timer).
    const juce::MessageManager::ScopedEventContext context(
        juce::EventContextListener::asyncMessage);
    const juce::ScopedLock hold(lock);
    wakeup = false;
    inPass = true;
    if (!menus) {
        menus = true;
        const juce::ScopedUnlock work(lock);
        runFirstPass();
    }
    const bool tracing = traceLoopActive();
    if (!tracing && mainQueueRequested) {
        mainQueueRequested = false;
        const juce::ScopedUnlock work(lock);
        runMainQueue();
        lastMainQueuePass = now();
    }
    if (redrawRequested) {
        redrawRequested = false;
        const juce::ScopedUnlock work(lock);
        runRedraw();
        lastRedrawPass = now();
    }
    if (!tracing && !preempted() && pollRequested) {
        pollRequested = false;
        const juce::ScopedUnlock work(lock);
        runPoll();
        lastPoll = now();
    }
    inPass = false;
    if (mainQueueRequested || redrawRequested || pollRequested)
        trigger();
}

void MainThreadEventHandler::setEventInterval(double ms) {
    const juce::ScopedLock hold(lock);
    interval = ms;
}

double MainThreadEventHandler::eventInterval() const {
    const juce::ScopedLock hold(lock);
    return interval;
}

bool MainThreadEventHandler::menusBuilt() const {
    const juce::ScopedLock hold(lock);
    return menus;
}

bool MainThreadEventHandler::wakeupPending() const {
    const juce::ScopedLock hold(lock);
    return wakeup;
}

void MainThreadEventHandler::armTimer(int ms) { startTimer(ms); }

void MainThreadEventHandler::postWakeup() { postMessage(new juce::Message()); }

double MainThreadEventHandler::now() const { return systimer_gettime(); }

void MainThreadEventHandler::runFirstPass() {
    if (pump_hooks().install_menus)
        pump_hooks().install_menus();
    if (pump_hooks().refresh_font_panel)
        pump_hooks().refresh_font_panel();
}

void MainThreadEventHandler::runMainQueue() { sched_dequeue(); }

void MainThreadEventHandler::runRedraw() { sysqelem_dequeue(); }

void MainThreadEventHandler::runPoll() { sched_poll(1); }

bool MainThreadEventHandler::traceLoopActive() const {
    return pump_hooks().trace_loop_active && pump_hooks().trace_loop_active();
}

bool MainThreadEventHandler::preempted() const { return g_qor_preempt != 0; }

void MainThreadEventHandler::handleMessage(const juce::Message &) { invoke(); }

void MainThreadEventHandler::timerCallback() {
    stopTimer();
    invoke();
}

} // namespace qor
