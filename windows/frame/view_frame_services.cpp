/*
** windows/frame/view_frame_services.cpp
** The frame's services to the patcher views: the tab component measured
** for a view's rectangle, the rectangle saved with a patcher.
*/
#include "windows/frame/view_frame_services.h"

#include "windows/frame/patcher_frame_component.h"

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
}
