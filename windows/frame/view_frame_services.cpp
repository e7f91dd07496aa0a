/*
** windows/frame/view_frame_services.cpp
** The frame's services to the patcher views: the tab component measured
** for a view's rectangle, the rectangle saved with a patcher, click
** screens; the command model's lookup and pop-up menus.
*/
#include "windows/frame/view_frame_services.h"

#include "windows/frame/patcher_frame_component.h"

#include "windows/menus/command_lookup.h"
#include "windows/menus/jmenu_popup.h"

#include "patcherview/view/view_hooks.h"

namespace {

PatcherFrameComponent *as_frame(juce::Component *c) {
    return dynamic_cast<PatcherFrameComponent *>(c);
}

} // namespace

void install_view_frame_services(qor::ViewHooks &h) {
    h.frame_tab_component = [](juce::Component *c) {
        auto *f = as_frame(c);
        return f ? f->getTabComponent() : nullptr;
    };
    h.frame_adjust_rect_for_save = [](juce::Component *c, qrect *r) {
        if (auto *f = as_frame(c))
            f->adjustPatcherRectForSave(r);
    };
    h.frame_add_click_screen = [](juce::Component *c, object *owner, long l, long t, long r,
                                  long b) {
        if (auto *f = as_frame(c))
            f->addClickScreen(owner, juce::BorderSize<int>(int(t), int(l), int(b), int(r)));
    };
    h.frame_remove_click_screen = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->removeClickScreen();
    };
    h.frame_set_toolbar_mode = [](juce::Component *c, int mode, bool animate) {
        if (auto *f = as_frame(c))
            f->setToolbarMode(PatcherToolbarComponent::PatcherToolbarMode(mode), animate);
    };
    h.frame_toolbar_changed = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->toolbarChanged();
    };
    h.frame_toolbar = [](juce::Component *c, int position) -> juce::Component * {
        auto *f = as_frame(c);
        return f ? f->getPatcherToolbarComponent(position) : nullptr;
    };
    h.toolbar_is_pinned = [](juce::Component *t) {
        auto *toolbar = dynamic_cast<PatcherToolbarComponent *>(t);
        return toolbar && toolbar->isPinned();
    };
    h.toolbar_lock_dynamic = [](juce::Component *t, bool lock) {
        if (auto *toolbar = dynamic_cast<PatcherToolbarComponent *>(t))
            toolbar->lockDynamicToolbar(lock);
    };
    h.frame_toolbar_item = [](juce::Component *c, symbol *command, long *position) {
        auto *f = as_frame(c);
        for (int i = 0; f && i < 4; i++)
            if (PatcherToolbarComponent *t = f->getPatcherToolbarComponent(i))
                if (juce::Component *item = t->getToolbarItemComponent(command)) {
                    if (position)
                        *position = t->getPosition();
                    return item;
                }
        return static_cast<juce::Component *>(nullptr);
    };
    h.jcommand_lookup = jcommand_lookup;
    h.jmenu_popup = [](object *menu, object *window, long x, long y, symbol *checked) {
        jmenu_popup(reinterpret_cast<t_jmenu *>(menu), window, x, y, checked);
    };
}
