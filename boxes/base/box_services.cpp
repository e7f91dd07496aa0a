/*
** boxes/base/box_services.cpp
** What the patcher object reads of boxes and patch lines, handed down
** through its hook table: ids, scripting names, mark words, spooled
** redraws, the objects boxes hold, the saved text of object boxes and
** the ends of lines.
*/
#include "boxes/boxes_entries.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/lines/patchline_connection.h"
#include "boxes/lines/patchline_record.h"
#include "boxes/lines/patchline_shape.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <atomic>

namespace {

bool is_line(object *x) { return x && object_classname(x) == gensym("jpatchline"); }

} // namespace

namespace qor {

symbol *box_id(object *box) { return box ? reinterpret_cast<jbox *>(box)->b_id : nullptr; }

void box_setid(object *box, symbol *id) { jbox_set_id(reinterpret_cast<jbox *>(box), id); }

symbol *box_varname(object *box) {
    return box ? reinterpret_cast<jbox *>(box)->b_varname : nullptr;
}

object *box_object(object *box) {
    if (!box || !object_attr_get(box, gensym("object")))
        return box;
    object *held = reinterpret_cast<jbox *>(box)->b_object;
    return held ? held : box;
}

qlong *box_mark(object *box) { return box ? &reinterpret_cast<jbox *>(box)->b_mark : nullptr; }

void box_savedtext(object *box, qlong *argc, atom **argv) {
    auto *b = reinterpret_cast<jbox *>(box);
    *argc = b ? b->b_textcount : 0;
    *argv = b ? b->b_textatoms : nullptr;
}

uint8_t box_redraw_spooled(object *box) {
    auto *b = reinterpret_cast<jbox *>(box);
    // One exchange takes and clears the level: a request made meanwhile on
    // another thread is either taken now or waits for the next pass.
    const uint8_t spooled =
        b ? std::atomic_ref<uint8_t>(b->b_redrawstate)
                .exchange(JBOX_REDRAWSTATE_NONE, std::memory_order_acquire)
          : 0;
    if (spooled)
        b->b_redraws++;
    return spooled;
}

void line_ends(object *line, object **box1, qlong *outlet, object **box2, qlong *inlet) {
    if (!is_line(line))
        return;
    auto *l = reinterpret_cast<jpatchline *>(line);
    *box1 = l->l_box1;
    *outlet = l->l_outletnum;
    *box2 = l->l_box2;
    *inlet = l->l_inletnum;
}

void line_update(object *line) {
    if (!is_line(line))
        return;
    auto *l = reinterpret_cast<jpatchline *>(line);
    l->l_updates++;
    jpatchline_updateinletnum(line, 0);
    jpatchline_updateoutletnum(line, 0);
    // A moved end may change which destination the outlet serves first.
    if (l->l_outlet && !l->l_disabled)
        jbox_sort_outlet(l->l_box1, static_cast<outlet *>(l->l_outlet));
    // Its cached path still runs to the old place: the views draw it anew.
    jpatchline_notifychanged(line);
}

uint8_t *line_mark(object *line) {
    return is_line(line) ? &reinterpret_cast<jpatchline *>(line)->l_tempmark : nullptr;
}

bool line_joins(object *line, void *inlet_or_outlet) {
    auto *l = reinterpret_cast<jpatchline *>(line);
    return is_line(line) && inlet_or_outlet &&
           (l->l_outlet == inlet_or_outlet || l->l_inlet == inlet_or_outlet);
}

} // namespace qor
