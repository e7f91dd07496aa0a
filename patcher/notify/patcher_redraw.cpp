/*
** patcher/notify/patcher_redraw.cpp
** Redraw requests. A box asks from any thread by setting its spool byte
** and the patcher's redraw element; the element's task, on the main
** thread, redraws every box with a spooled request and tells the views.
*/
#include "patcher/notify/patcher_notify.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_symbols.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/defer.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <vector>

extern "C" {

void jpatcher_redraw(object *p) {
    if (qor::patcher_record(p))
        defer(p, reinterpret_cast<deferfn>(jpatcher_doredraw), nullptr, 0, nullptr);
}

void jpatcher_doredraw(object *p, symbol *, short, atom *) { jpatcher_patchernotify(p, ps_redraw); }

void jpatcher_redrawqfn(object *p, void *) { jpatcher_redrawpendingnow(p); }

void jpatcher_redrawpendingnow(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (x)
        qor::each_box(x, jbox_boxnotifyredrawifspooled);
}

void jbox_boxnotifyredrawifspooled(object *box) {
    auto taken = qor::patchers_hooks().box_redraw_spooled;
    const uint8_t spooled = box && taken ? taken(box) : 0;
    if (!spooled)
        return;
    jpatcher_boxnotify(
        jbox_get_patcher(box), box,
        gensym(spooled == JBOX_REDRAWSTATE_CONTENTS ? "redrawcontents" : "redraw"));
}

} // extern "C"

namespace qor {

void patcher_spoolredraw(object *p) {
    jpatcher *x = patcher_record(p);
    if (x && x->p_redrawqelem)
        sysqelem_set(x->p_redrawqelem);
}

} // namespace qor
