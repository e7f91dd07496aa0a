/*
** patcherview/components/patchline_watch.cpp
** A line's watchpoint, disabled and debugger state as the view reads it.
*/
#include "patcherview/components/patchline_watch.h"

#include "boxes/lines/patchline_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

// Answers the view's questions about a line's watchpoint, disabled, hidden and debugger state,
// reading the line afresh on each call. A live watchpoint object takes precedence over the stored
// id and flags, and a null line counts as having no state at all.
PatchlineWatch patchline_watch(object *line) {
    PatchlineWatch w;
    if (!line)
        return w;
    if (object *tap = jpatchline_get_wiretap(line)) {
        w.present = true;
        w.wiretap = tap;
        w.id = wiretap_get_id(tap);
        w.flags = wiretap_get_flags(tap);
        return w;
    }
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(line, gensym("wiretap_info"), &argc, &argv) == QERR_NONE &&
        argc >= 2) {
        const qlong id = atom_getlong(argv), flags = atom_getlong(argv + 1);
        // With both values zero the result keeps its defaults, so a caller sees id -1 and not 0
        // when there is no watchpoint.
        if (id != 0 || flags != 0) {
            w.present = true;
            w.id = id;
            w.flags = flags;
        }
    }
    if (argv)
        sysmem_freeptr(argv);
    return w;
}

bool patchline_disabled(object *line) {
    return line && object_attr_getchar(line, gensym("disabled")) != 0;
}

bool patchline_hidden(object *line) { return line && jpatchline_get_hidden(line) != 0; }

bool patchline_has_watch_or_disabled(object *line) {
    return patchline_disabled(line) || patchline_watch(line).present;
}

// This reads the record's field directly through a cast, so the object passed must really be a
// patch line.
bool patchline_pulsates(object *line) {
    return line && reinterpret_cast<jpatchline *>(line)->l_pulsate != 0;
}

bool patchline_tracing() { return msg_debug_enabled() != 0; }
