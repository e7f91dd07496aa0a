/*
** patcherview/canvas/patchline_patcher_component_listener.cpp
** A segment between two corners can be dragged across itself: a vertical
** one sideways, a horizontal one up and down, a slanted one any way; the
** cursor says which.
*/
#include "patcherview/canvas/patchline_patcher_component_listener.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/patchline_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

PatchlinePatcherComponentListener::~PatchlinePatcherComponentListener() { stopTimer(); }

// The safe pointer turns null once its component is deleted, and the cast keeps null as null, so
// callers need just this one check.
PatchlineComponent *PatchlinePatcherComponentListener::getLine() const {
    return dynamic_cast<PatchlineComponent *>(line_.getComponent());
}

// The earlier line is unlit and the cursor put back first, so a line or segment that qualifies for
// no resize cursor starts from the normal one.
void PatchlinePatcherComponentListener::mouseEnterLine(PatcherComponent *pc) {
    handleMouseExitLine();
    auto *line = dynamic_cast<PatchlineComponent *>(pc->getMouseNearComponent());
    if (!line)
        return;
    line_ = line;
    line->setMouseIsOver(true);
    object *patchline = line->getPatchline();
    const long i = pc->getMouseNearIndex();
    // Segment i joins corners i - 1 and i, so it needs a corner at both ends. With 3 midpoints, 1
    // and 2 pass; 0 and 3 are end segments.
    if (!patchline || i <= 0 || i >= long(jpatchline_get_nummidpoints(patchline)))
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(patchline, gensym("midpoints"), &argc, &argv) != 0 || !argv)
        return;
    // Coordinates lie as x, y pairs: for i = 2 the corners are atoms 2, 3 and 4, 5, so argc must
    // be at least 6.
    if (2 * i + 1 < argc) {
        const double x1 = atom_getfloat(argv + 2 * (i - 1)), y1 = atom_getfloat(argv + 2 * i - 1);
        const double x2 = atom_getfloat(argv + 2 * i), y2 = atom_getfloat(argv + 2 * i + 1);
        const juce::MouseCursor cursor = x1 == x2   ? juce::MouseCursor::LeftRightResizeCursor
                                         : y1 == y2 ? juce::MouseCursor::UpDownResizeCursor
                                                    : juce::MouseCursor::UpDownLeftRightResizeCursor;
        pc->getContentComponent()->setMouseCursor(cursor);
    }
    // The attribute getter allocated the atoms, because argv went in null; they are released here
    // whether or not a cursor was set.
    sysmem_freeptr(argv);
}

void PatchlinePatcherComponentListener::freeingLine(PatcherComponent *, juce::Component *line) {
    if (line && line == line_.getComponent())
        handleMouseExitLine();
}

// Does no harm when no line is lit, which lets each enter and exit handler call it
// unconditionally.
void PatchlinePatcherComponentListener::handleMouseExitLine() {
    if (auto *line = getLine()) {
        line->setMouseIsOver(false);
        canvas_->getContentComponent()->setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    line_ = nullptr;
    stopTimer();
}
