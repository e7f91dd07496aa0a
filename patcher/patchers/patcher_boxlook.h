/*
** patcher/patchers/patcher_boxlook.h
** The patcher's box look as the boxes read it: how inlets and outlets are
** sized and spaced, where their marks sit and how the outline is drawn.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct PatcherBoxLook {
    double ioletwidth;   /* W */
    double spacingratio; /* R */
    double ioletvalue;   /* the value that follows R */
    double margin;       /* M */
    double inletheight;
    double inletoffset;  /* centre of the inlet marks below the top */
    double outletheight;
    double outletoffset; /* centre of the outlet marks above the bottom */
    double cornersize;
    double bordersize;
    double bordercolor[4];
    double fillcolor[4];
};

/* Fills look from the patcher; false, leaving look alone, for an object
   that is no live patcher. */
bool patcher_boxlook(object *p, PatcherBoxLook *look);

} // namespace qor
