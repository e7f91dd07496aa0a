/*
** boxes/lines/patchline_new.cpp
** Making and freeing a patch line: its ends read from a "patchline"
** dictionary or from a list (boxes or box ids and numbers), the checks
** that refuse a line, the first connection and the attributes the
** dictionary sets, in the order they must be applied.
*/
#include "boxes/lines/patchline_connection.h"

#include "boxes/base/box_record.h"
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"
#include "boxes/watchpoints/wiretap.h"
#include "qor/registry.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/naming/patcher_naming.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/scripting/patcher_scripting.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/inout.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cmath>

namespace {

using qor::line_rec;

struct End {
    object *box = nullptr;
    qlong index = -1;
};

// A box given as itself or by id: the paste's renaming first, then box
// ids, then scripting names.
End read_end(object *patcher, qlong argc, atom *argv) {
    End end;
    if (argc < 2 || !argv)
        return end;
    if (argv[0].a_type == ATOM_SYM) {
        symbol *id = jpatcher_getnamechange(patcher, argv[0].a_w.w_sym);
        end.box = jpatcher_getboxfromid(patcher, id);
        if (!end.box)
            end.box = jpatcher_getnamedbox(patcher, id);
    } else if (argv[0].a_type == ATOM_OBJ) {
        end.box = static_cast<object *>(argv[0].a_w.w_obj);
    }
    end.index = argv[1].a_type == ATOM_LONG || argv[1].a_type == ATOM_FLOAT
                    ? atom_getlong(argv + 1)
                    : -1;
    return end;
}

End read_entry(object *patcher, dictionary *d, const char *key) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym(key), &count, &atoms) != QERR_NONE)
        return End{};
    return read_end(patcher, count, atoms);
}

bool is_dictionary(const atom *a) {
    return a->a_type == ATOM_OBJ && a->a_w.w_obj &&
           object_classname(a->a_w.w_obj) == gensym("dictionary");
}

// The patcher's own line colour, for a line that has none of its own.
void copy_patcher_colour(jpatchline *x) {
    jpatcher *p = qor::patcher_record(x->l_patcher);
    for (int i = 0; i < 4; i++)
        x->l_color[i] = p ? p->patchlinecolor[i] : (i == 3 ? 1.0 : 0.0);
}

jpatchline *allocate(object *patcher, End from, End to) {
    auto *x = static_cast<jpatchline *>(object_alloc(qor::patchline_class()));
    if (!x)
        return nullptr;
    x->l_patcher = patcher;
    x->l_box1 = from.box;
    x->l_outletnum = from.index;
    x->l_box2 = to.box;
    x->l_inletnum = to.index;
    x->l_outlet = from.box ? jbox_getoutlet(from.box, from.index) : nullptr;
    x->l_inlet = to.box ? jbox_getinlet(to.box, to.index) : nullptr;
    x->l_straightthresh = 6.0;
    // Without memory for it the line has no midpoints; each midpoint
    // message asks for the block again.
    jpatchline_alloctrail(&x->l_ob, 0);
    copy_patcher_colour(x);
    x->l_lastorder = -1;
    x->l_dragnum = 0;
    jpatchline_disableoutlet(&x->l_ob);
    return x;
}

// Midpoints come in whole pairs of finite numbers; a stray last value and
// a pair that is no place (infinite, not a number) are dropped.
void apply_midpoints(object *line, dictionary *d) {
    qlong count = 0;
    atom *points = nullptr;
    if (dictionary_getatoms(d, gensym("midpoints"), &count, &points) != QERR_NONE || count < 2)
        return;
    auto *kept = static_cast<atom *>(sysmem_newptr(count * qlong{sizeof(atom)}));
    if (!kept)
        return;
    qlong n = 0;
    for (qlong i = 0; i + 1 < count; i += 2)
        if (std::isfinite(atom_getfloat(points + i)) && std::isfinite(atom_getfloat(points + i + 1))) {
            kept[n++] = points[i];
            kept[n++] = points[i + 1];
        }
    if (n > 0)
        object_attr_setvalueof(line, gensym("midpoints"), n, kept);
    sysmem_freeptr(kept);
}

void apply_dictionary(jpatchline *x, dictionary *d) {
    object *line = &x->l_ob;
    dictionary_getattribute(d, gensym("hidden"), gensym("hidden"), line);
    dictionary_getattribute(d, gensym("color"), gensym("patchlinecolor"), line);
    apply_midpoints(line, d);
    dictionary_getattribute(d, gensym("disabled"), gensym("disabled"), line);
}

// After the line is linked: a watchpoint saved with it comes back.
void apply_watchpoint(jpatchline *x, dictionary *d) {
    qlong id = 0, flags = 0;
    if (dictionary_getlong(d, gensym("watchpoint_id"), &id) == QERR_NONE &&
        dictionary_getlong(d, gensym("watchpoint_flags"), &flags) == QERR_NONE)
        jpatchline_addwiretap(&x->l_ob, id, flags);
}

void *line_new(symbol *, qlong argc, atom *argv) {
    if (argc <= 0 || !argv)
        return nullptr;
    auto *patcher = static_cast<object *>(atom_getobj(argv));
    if (!patcher) {
        error("jpatchline_new: missing patcher");
        return nullptr;
    }
    dictionary *d = argc >= 2 && is_dictionary(argv + 1)
                        ? reinterpret_cast<dictionary *>(argv[1].a_w.w_obj)
                        : nullptr;
    End from = d ? read_entry(patcher, d, "source") : read_end(patcher, argc - 1, argv + 1);
    if (from.box && !qor::patchline_isplaceholder(from.box) &&
        from.index >= jbox_numoutlets(from.box))
        object_error(from.box, "%s", str_tr("patchcord outlet out of range: deleting patchcord"));
    End to = d ? read_entry(patcher, d, "destination") : read_end(patcher, argc - 3, argv + 3);
    if ((!from.box && !to.box) || (from.box && from.index < 0) || (to.box && to.index < 0))
        return nullptr;
    jpatchline *x = allocate(patcher, from, to);
    if (!x)
        return nullptr;
    if (from.box && to.box && jpatchline_completeconnection(&x->l_ob, nullptr, 0) != 0) {
        object_free(x);
        return nullptr;
    }
    if (d)
        apply_dictionary(x, d);
    jpatchline_initpaintmethod(&x->l_ob);
    jpatcher_linkline(patcher, &x->l_ob);
    jpatcher_linenotify(patcher, &x->l_ob, gensym("newobject"));
    if (d)
        apply_watchpoint(x, d);
    if (x->l_outlet)
        x->l_outletserial = static_cast<outlet *>(x->l_outlet)->o_cache_counter;
    return x;
}

} // namespace

extern "C" {

void jpatchline_free(object *line) {
    jpatchline *x = line_rec(line);
    if (auto *o = static_cast<outlet *>(x->l_outlet); o && o->o_probeclient == line)
        qor::outlet_cache_setclient(o, nullptr);
    if (x->l_plugged && x->l_box1 && x->l_box2) {
        if (x->l_probing)
            object_method(line, gensym("endprobe"));
        jpatchline_unplug(line);
    }
    if (object *tap = x->l_wiretap) {
        x->l_wiretap = nullptr;
        object_detach_byptr(line, tap);
        wiretap_remove(tap);
        wiretap_free(tap);
    }
    if (x->l_patcher) {
        jpatcher_linenotify(x->l_patcher, line, gensym("free"));
        jpatcher_unlinkline(x->l_patcher, line);
    }
    // Last: the views that hear the line unplugged and freed still ask
    // for its shape, and would make it again.
    jpatchline_shape_free(line);
}

object *jpatchline_new(object *patcher, object *box1, qlong outlet, object *box2, qlong inlet) {
    jpatchline_initclass();
    atom argv[5];
    atom_setobj(argv, patcher);
    atom_setobj(argv + 1, box1);
    atom_setlong(argv + 2, outlet);
    atom_setobj(argv + 3, box2);
    atom_setlong(argv + 4, inlet);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, argv));
}

} // extern "C"

namespace qor {

method patchline_new_method() { return as_method(line_new); }

} // namespace qor
