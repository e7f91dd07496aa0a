/*
** patcherview/view/patcherview_toolkit.cpp
** The toolkit's GUI layer for patcher views, from start-up to shut-down:
** the application's look and feel, the event-context listener and the
** tooltip window, each owned here and ended in the reverse order.
*/
#include "patcherview/view/patcherview_toolkit.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "patcherview/view/patcherview_event_context_listener.h"
#include "patcherview/view/qor_tooltip_window.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/startup/qor_application.h"

#include "qor/jgraphics.h"

#include <memory>

namespace {

struct Toolkit;
Toolkit *g_toolkit = nullptr;

// What this layer adds to the toolkit lives as long as the toolkit does:
// when another owner in the process shuts the toolkit down first, it ends
// these with its other shared objects, before their timers and listeners
// outlive the message loop they are registered with.
struct Toolkit : juce::DeletedAtShutdown {
    Toolkit() {
        lookandfeel = std::make_unique<QorLookAndFeel>();
        juce::LookAndFeel::setDefaultLookAndFeel(lookandfeel.get());
        qor::QorApplication::addPrivateFonts();
        listener = std::make_unique<PatcherviewEventContextListener>();
        if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->addEventContextListener(listener.get());
        tooltips = std::make_unique<QorTooltipWindow>(patcherview_tooltip_delay_ms);
    }
    ~Toolkit() override {
        tooltips.reset();
        if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->removeEventContextListener(listener.get());
        listener.reset();
        // The cached drawings hold toolkit objects, which must go before
        // the toolkit itself does.
        jgraphics_shutdown();
        if (auto end_menus = qor::view_hooks().jm_shutdown)
            end_menus();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lookandfeel.reset();
        g_toolkit = nullptr;
    }
    std::unique_ptr<QorLookAndFeel> lookandfeel;
    std::unique_ptr<PatcherviewEventContextListener> listener;
    std::unique_ptr<juce::TooltipWindow> tooltips;
};

// The toolkit makes its timer thread at the first timer started and
// deletes its shared objects newest first: made before the Toolkit, the
// thread outlives it, so the Toolkit's last look-and-feel change, which
// restarts the caret timers of editors still shown, finds the thread
// that holds them instead of making another that knows none of them.
void make_timer_thread_first() {
    struct Nothing : juce::Timer {
        void timerCallback() override {}
    } nothing;
    nothing.startTimer(60000);
    nothing.stopTimer();
}

} // namespace

extern "C" {

void patcherview_initjuce() {
    if (g_toolkit)
        return;
    juce::initialiseJuce_GUI();
    jfont_copy_juce_platform_fontname(nullptr, 0);
    make_timer_thread_first();
    g_toolkit = new Toolkit;
}

void patcherview_uninitjuce() {
    if (!g_toolkit)
        return;
    delete g_toolkit;
    // A window still fading out (a pop-over hidden just before the quit)
    // is a proxy window the animator deletes with the desktop, which the
    // toolkit deletes after it has closed the display: that deletion would
    // then speak to a closed display.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    juce::shutdownJuce_GUI();
}

} // extern "C"

namespace qor {

bool patcherview_toolkit_running() { return g_toolkit != nullptr; }

PatcherviewEventContextListener *patcherview_event_context_listener() {
    return g_toolkit ? g_toolkit->listener.get() : nullptr;
}

juce::TooltipWindow *patcherview_tooltip_window() {
    return g_toolkit ? g_toolkit->tooltips.get() : nullptr;
}

} // namespace qor
