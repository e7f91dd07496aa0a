/*
** patcher/messages/box_geometry_messages.cpp
** Moving and sizing named boxes by a rectangle name, and scaling every
** box and font of a patcher to a factor that the patcher remembers, so
** that asking for the same factor twice changes nothing the second time.
*/
#include "patcher/messages/patcher_messages.h"

#include "core/classes/class_record.h"

#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/symbol.h"

#include <algorithm>
#include <vector>

namespace {

// A snapshot in list order, so setting rectangles or fonts does not run inside a walk of the live
// list.
std::vector<object *> boxes_of(jpatcher *x) {
    std::vector<object *> out;
    if (x->p_boxes)
        for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
            if (e->item)
                out.push_back(static_cast<object *>(e->item));
    return out;
}

// The atoms are a rectangle name, dx, dy and then at least one box, hence the minimum of four.
// Boxes that are not found or lack that rectangle are skipped without an error.
qerr move_or_size(object *p, qlong argc, atom *argv, bool move) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 4 || !argv || argv[0].a_type != ATOM_SYM)
        return QERR_GENERIC;
    symbol *rectname = atom_getsym(argv);
    double dx = atom_getfloat(argv + 1), dy = atom_getfloat(argv + 2);
    qerr result = QERR_NONE;
    for (qlong i = 3; i < argc; i++) {
        object *box = jpatcher_boxfromatom(p, argv + i);
        qrect r;
        if (!box || jbox_get_rect_for_sym(box, rectname, &r) != QERR_NONE)
            continue;
        // Both cases add to the present values: dx 20 moves a box from x 100 to 120, or widens it
        // from 80 to 100.
        if (move) {
            r.x += dx;
            r.y += dy;
        } else {
            r.width += dx;
            r.height += dy;
        }
        // Each box overwrites the result, so a move answers with the code of the last box set,
        // while sizing answers QERR_NONE once its arguments pass.
        result = jbox_set_rect_for_sym(box, rectname, &r);
        // Lines follow only the patching rectangle. Each moved box sends the whole named set along
        // with itself; the lambda captures nothing so that it converts to jpatcher_linefn, and
        // reaches the move through its first argument.
        if (move && rectname == gensym("patching_rect")) {
            jpatcher_linemove m = {box, argc - 3, argv + 3, dx, dy};
            jpatcher_applytolines(
                p, [](object *line, void *a, void *, void *) {
                    jpatcher_offsetlines(line, static_cast<jpatcher_linemove *>(a));
                },
                &m, nullptr, nullptr);
        }
    }
    return move ? result : qerr{QERR_NONE};
}

qerr moveboxes_msg(object *p, symbol *, qlong argc, atom *argv) {
    return move_or_size(p, argc, argv, true);
}

qerr sizeboxes_msg(object *p, symbol *, qlong argc, atom *argv) {
    return move_or_size(p, argc, argv, false);
}

// Position and size scale together from the origin, so the gaps between boxes grow by the same
// ratio.
void scale_rect(object *box, const char *name, double ratio) {
    qrect r;
    if (jbox_get_rect_for_sym(box, gensym(name), &r) != QERR_NONE)
        return;
    r = {r.x * ratio, r.y * ratio, r.width * ratio, r.height * ratio};
    jbox_set_rect_for_sym(box, gensym(name), &r);
}

} // namespace

extern "C" {

void jpatcher_scale(object *p, double factor) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    factor = std::clamp(factor, 1.0, 10.0);
    // The ratio is taken against the remembered factor, not the original size: going from 2 to 3
    // gives 1.5, so x 100 becomes 150. A request of 0.5 is clamped to 1 first.
    double ratio = factor / x->p_extra->boxscale;
    if (ratio != 1.0)
        for (object *box : boxes_of(x)) {
            scale_rect(box, "patching_rect", ratio);
            scale_rect(box, "presentation_rect", ratio);
        }
    // Stored after the loop because the ratio needs the old value; the clamp keeps the next
    // division's divisor between 1 and 10.
    x->p_extra->boxscale = factor;
}

// Works like jpatcher_scale but with its own remembered factor, so fonts and rectangles scale
// independently: from 1 to 2, a size of 12 becomes 24.
void jpatcher_scalefonts(object *p, double factor) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra)
        return;
    factor = std::clamp(factor, 1.0, 10.0);
    double ratio = factor / x->p_extra->fontscale;
    if (ratio != 1.0)
        for (object *box : boxes_of(x))
            jbox_set_fontsize(box, jbox_get_fontsize(box) * ratio);
    x->p_extra->fontscale = factor;
}

} // extern "C"

namespace {

void *scale_msg(object *p, double factor) {
    jpatcher_scale(p, factor);
    return nullptr;
}

void *scalefonts_msg(object *p, double factor) {
    jpatcher_scalefonts(p, factor);
    return nullptr;
}

} // namespace

extern "C" void jpatcher_boxgeometry_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(moveboxes_msg), "moveboxes", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sizeboxes_msg), "sizeboxes", ATOM_GIMME, 0);
    // Both handlers take a plain double, not an atom list; scalefonts declares it as ATOM_FLOAT,
    // whereas scale is registered ATOM_CANT.
    class_addmethod(c, as_method(scale_msg), "scale", ATOM_CANT, 0);
    class_addmethod(c, as_method(scalefonts_msg), "scalefonts", ATOM_FLOAT, 0);
}
