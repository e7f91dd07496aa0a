/*
** runtime/events/eventpump.h
** The main-thread event pump: request flags under one lock, the one
** outstanding wake-up, the per-kind spacing and the fixed order of a pass.
** The work of each pass, the clock and the way a wake-up is delivered are
** virtual so that a pass can be driven directly.
*/
#pragma once

#include "qor/types.h"

#include <juce_events/juce_events.h>

namespace qor {

/* Who the first pass and the pass kinds call outside this layer. */
class MainThreadEventHandler;

struct PumpHooks {
    bool (*trace_loop_active)(); // the message debugger's trace loop; null: never
    void (*install_menus)();     // the first pass: the menu bar
    void (*refresh_font_panel)();
    void (*quit_application)();                // null: the UI library's quit
    MainThreadEventHandler *(*make_handler)(); // null: the pump itself
};

PumpHooks &pump_hooks();

/* The nesting depth of the run-loop object's "run". */
qlong &runloop_depth(object *runloop);

class MainThreadEventHandler : public juce::MessageListener, private juce::Timer {
public:
    MainThreadEventHandler() = default;
    ~MainThreadEventHandler() override;

    void triggerSchedDequeue();
    void triggerSysqelemDequeue();
    void triggerSchedPoll();

    void invoke(); // one pass
    double millisecondsUntilNextMessageisAllowed() const;

    void setEventInterval(double ms);
    double eventInterval() const;
    bool menusBuilt() const;
    bool wakeupPending() const;

protected:
    // How the wake-up arrives: a one-shot timer of whole ms, or a call
    // posted to the main thread at once.
    virtual void armTimer(int ms);
    virtual void postWakeup();
    virtual double now() const;
    virtual void runFirstPass();
    virtual void runMainQueue();
    virtual void runRedraw();
    virtual void runPoll();
    virtual bool traceLoopActive() const;
    virtual bool preempted() const;

    // The flags and times, guarded by `lock`.
    mutable juce::CriticalSection lock;
    bool mainQueueRequested = false;
    bool redrawRequested = false;
    bool pollRequested = false;
    bool wakeup = false;
    bool inPass = false;
    bool menus = false;
    double interval = 2.0;
    double redrawInterval = 33.3333;
    double lastMainQueuePass = 0.0;
    double lastRedrawPass = 0.0;
    double lastPoll = 0.0;

private:
    void request(bool &flag);
    void trigger(); // with `lock` held
    void handleMessage(const juce::Message &) override;
    void timerCallback() override;
};

} // namespace qor
