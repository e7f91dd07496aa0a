/*
** patcher/geometry/paste_offset.cpp
** The paste offset: while the controller pastes, every box the patcher
** makes is moved by it, so a paste lands beside what was copied.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"

#include "qor/attr.h"

using namespace qor;

extern "C" {

void jpatcher_setoffset(object *p, double x, double y) {
    jpatcher *xp = patcher_record(p);
    if (xp && xp->p_extra) {
        xp->p_extra->pasteoffset[0] = x;
        xp->p_extra->pasteoffset[1] = y;
    }
}

void jpatcher_getoffset(object *p, qpt *offset) {
    jpatcher *xp = patcher_record(p);
    if (!offset)
        return;
    *offset = {0, 0};
    if (xp && xp->p_extra)
        *offset = {xp->p_extra->pasteoffset[0], xp->p_extra->pasteoffset[1]};
}

void jpatcher_offsetobject(object *p, object *box) {
    qpt offset;
    jpatcher_getoffset(p, &offset);
    if (!box || (offset.x == 0 && offset.y == 0))
        return;
    const GeometrySymbols &s = geometry_syms();
    qrect r;
    if (object_attr_get_rect(box, s.patching_rect, &r) == QERR_NONE) {
        r.x += offset.x;
        r.y += offset.y;
        object_attr_set_rect(box, s.patching_rect, &r);
    }
    // A presentation rectangle without a size has not been placed yet.
    if (object_attr_get_rect(box, s.presentation_rect, &r) == QERR_NONE && r.width != 0 &&
        r.height != 0) {
        r.x += offset.x;
        r.y += offset.y;
        object_attr_set_rect(box, s.presentation_rect, &r);
    }
}

} // extern "C"
