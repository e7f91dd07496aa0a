/*
** graphics/context/retired_settings.cpp
** Retired drawing settings. Repaints are neither traced, coalesced by hand
** nor moved to the main thread any more, so the three that a user turned
** on say so; the scroll speed and the refresh period are the toolkit's and
** the display's now, and their settings pass without a word because the
** refresh-rate message and the flush-rate preference still send them.
*/
#include "graphics/context/retired_settings.h"

#include "qor/post.h"

extern "C" {

void jgraphics_setdebugrepaints(qlong) { error("debugrepaints message is no longer supported!"); }

void jgraphics_setcoalescerepaintrectangles(qlong) {
    error("coalescerepaintrectangles message is no longer supported!");
}

void jgraphics_settriggerrepaintsfrommainthread(qlong) {
    error("triggerrepaintsfrommainthread message is no longer supported!");
}

void jgraphics_setscrollmultiplier(double) {}

void jgraphics_setwindowrefreshperiod(double) {}

} // extern "C"
