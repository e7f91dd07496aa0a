/*
** patcher/patchers/patcher_boxlook.cpp
** The patcher's box look handed to the boxes, which cannot read the
** patcher record themselves.
*/
#include "patcher/patchers/patcher_boxlook.h"

#include "patcher/patchers/patcher_record.h"

namespace qor {

bool patcher_boxlook(object *p, PatcherBoxLook *look) {
    jpatcher *x = patcher_record(p);
    if (!x || !look)
        return false;
    look->ioletwidth = x->inlettargetwidth;
    look->spacingratio = x->inletscaleratio;
    look->ioletvalue = x->ioletvalue;
    look->margin = x->inletinset;
    look->inletheight = x->inletheight;
    look->inletoffset = x->inletoffset;
    look->outletheight = x->outletheight;
    look->outletoffset = x->outletoffset;
    look->cornersize = x->cornersize;
    look->bordersize = x->bordersize;
    for (int i = 0; i < 4; i++) {
        look->bordercolor[i] = x->bordercolor[i];
        look->fillcolor[i] = x->fillcolor[i];
    }
    return true;
}

} // namespace qor
