/*
** graphics/context/retired_settings.h
** Drawing settings that painting no longer has: the application's messages
** of the same names still reach them so that old preference files and
** scripts load. Their arguments are ignored. Not exported: only the
** application object calls them.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Each posts "<name> message is no longer supported!". */
void jgraphics_setdebugrepaints(qlong enable);
void jgraphics_setcoalescerepaintrectangles(qlong enable);
void jgraphics_settriggerrepaintsfrommainthread(qlong enable);
/* Quietly do nothing: scrolling and refreshing follow the display. */
void jgraphics_setscrollmultiplier(double multiplier);
void jgraphics_setwindowrefreshperiod(double milliseconds);

} // extern "C"
