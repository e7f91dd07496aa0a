/*
** patcherview/canvas/box_io_component_listener.cpp
** Highlights of inlets, outlets and boxes under the pointer.
*/
#include "patcherview/canvas/box_io_component_listener.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

namespace {

// Turns pointer events into highlight state on the box component near the pointer. The four inlet
// and outlet handlers go through hilite, while entering a box marks it and keeps it in box_ for
// the matching exit.
bool command_held() { return juce::ModifierKeys::currentModifiers.isCommandDown(); }

BoxComponent *near_box(PatcherComponent *pc) {
    return dynamic_cast<BoxComponent *>(pc->getMouseNearComponent());
}

void hilite(PatcherComponent *pc, bool outlet, bool on) {
    // Command is tested only when lighting, so an exit still clears a highlight if the key went
    // down meanwhile.
    if (on && command_held())
        return;
    // An index of -1 clears the highlight.
    if (BoxComponent *box = near_box(pc))
        box->setHilitedInletOutlet(on ? int(pc->getMouseNearIndex()) : -1, outlet);
}

} // namespace

void BoxIOComponentListener::mouseEnterOutletArea(PatcherComponent *pc) { hilite(pc, true, true); }
void BoxIOComponentListener::mouseExitOutletArea(PatcherComponent *pc) { hilite(pc, true, false); }
void BoxIOComponentListener::mouseEnterInletArea(PatcherComponent *pc) { hilite(pc, false, true); }
void BoxIOComponentListener::mouseExitInletArea(PatcherComponent *pc) { hilite(pc, false, false); }

void BoxIOComponentListener::mouseEnterBox(PatcherComponent *pc) {
    if (command_held())
        return;
    if (BoxComponent *box = near_box(pc)) {
        box->setPointerOver(true);
        box->repaint();
        box_ = box;
    }
}

// Works from the remembered box, since the component near the pointer may already be another one;
// a box deleted meanwhile reads as null.
void BoxIOComponentListener::mouseExitBox(PatcherComponent *) {
    if (auto *box = dynamic_cast<BoxComponent *>(box_.getComponent())) {
        box->setPointerOver(false);
        box->repaint();
    }
    box_ = nullptr;
}
