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

struct Toolkit {
    std::unique_ptr<QorLookAndFeel> lookandfeel;
    std::unique_ptr<PatcherviewEventContextListener> listener;
    std::unique_ptr<juce::TooltipWindow> tooltips;
    bool running = false;
};

Toolkit &toolkit() {
    static Toolkit t;
    return t;
}

} // namespace

extern "C" {

void patcherview_initjuce() {
    Toolkit &t = toolkit();
    if (t.running)
        return;
    juce::initialiseJuce_GUI();
    jfont_copy_juce_platform_fontname(nullptr, 0);
    t.lookandfeel = std::make_unique<QorLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(t.lookandfeel.get());
    qor::QorApplication::addPrivateFonts();
    t.listener = std::make_unique<PatcherviewEventContextListener>();
    if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->addEventContextListener(t.listener.get());
    t.tooltips = std::make_unique<QorTooltipWindow>(patcherview_tooltip_delay_ms);
    t.running = true;
}

void patcherview_uninitjuce() {
    Toolkit &t = toolkit();
    t.tooltips.reset();
    if (t.listener)
        if (auto *mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->removeEventContextListener(t.listener.get());
    t.listener.reset();
    if (auto end_menus = qor::view_hooks().jm_shutdown)
        end_menus();
    if (t.lookandfeel) {
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        t.lookandfeel.reset();
    }
    if (t.running)
        juce::shutdownJuce_GUI();
    t.running = false;
}

} // extern "C"

namespace qor {

bool patcherview_toolkit_running() { return toolkit().running; }

PatcherviewEventContextListener *patcherview_event_context_listener() {
    return toolkit().listener.get();
}

juce::TooltipWindow *patcherview_tooltip_window() { return toolkit().tooltips.get(); }

} // namespace qor
