/*
** boxes/lines/patchline_paint.cpp
** How a patch line paints and animates: the painters of the built-in
** line types, the cached shapes dropped when the line changes, and the
** line's animations. Lines are not painted yet: each painter leaves the
** view as it is, and no animation ever runs.
*/
#include "boxes/lines/patchline_internal.h"

#include "core/classes/class_record.h"
#include "boxes/lines/patchline_types.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/symbol.h"

extern "C" {

void jpatchline_paint_signal(object *, object *, qlong, qlong) {}
void jpatchline_paint_multichannelsignal(object *, object *, qlong, qlong) {}
void jpatchline_paint_wug_matrix(object *, object *, qlong, qlong) {}
void jpatchline_paint_wug_gl_texture(object *, object *, qlong, qlong) {}

void jpatchline_notifychanged(object *line) {
    jpatchline *x = qor::line_rec(line);
    if (x && x->l_patcher)
        jpatcher_linenotify(x->l_patcher, line, gensym("linechanged"));
}

void jpatchline_cancelanimations(object *) {}

void jpatchline_wiggle(object *, qlong) {}

} // extern "C"

namespace qor {

void patchline_paint_methods(qorclass *) {
    jpatchline_addpaintmethod(gensym("signal"), jpatchline_paint_signal, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("wug_matrix"), jpatchline_paint_wug_matrix, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("wug_gl_texture"), jpatchline_paint_wug_gl_texture, 3.0, 3.0);
    jpatchline_addpaintmethod(gensym("multichannelsignal"), jpatchline_paint_multichannelsignal,
                              3.0, 3.0);
}

} // namespace qor
