/*
** patcherview/components/patchline_watch.h
** What a view reads of a line's watchpoint, disabled and debugger state
** to draw its badge, bubble and travelling dot.
*/
#pragma once

#include "qor/types.h"

struct PatchlineWatch {
    bool present = false;
    qlong id = -1;
    qlong flags = 0;
    object *wiretap = nullptr; // the live watchpoint object, when one exists
};

// The watchpoint object when the line has one, else the id and flags the
// line keeps ("watchpoint_id", "watchpoint_flags" of its document), which
// mark a watchpoint when either is nonzero.
PatchlineWatch patchline_watch(object *line);
bool patchline_disabled(object *line);
bool patchline_hidden(object *line);
bool patchline_has_watch_or_disabled(object *line);
// Set while the message debugger stops at the line.
bool patchline_pulsates(object *line);
// Message tracing is on.
bool patchline_tracing();
