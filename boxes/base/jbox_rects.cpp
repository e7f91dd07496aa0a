/*
** boxes/base/jbox_rects.cpp
** A box's patching and presentation rectangles: one setter that passes
** every change through the size rules, keeps the inlets in place and
** tells the patcher; the presentation switch and the rectangle queries.
*/
#include "boxes/iolets/jbox_iolets.h"
#include "boxes/base/jbox_rects.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace {

// Validation, the presentation switch and the font-scaling setter all hand jbox_setrect a proposed
// rectangle; jbox_checksize adjusts it in place, and only a real difference is stored and
// announced. A patching change also refreshes the box's inlets and outlets and, for an inlet or
// outlet box in a subpatcher, the element on the holding box. Rectangles are four doubles (x, y,
// width, height) that field_of selects by symbol. Two bits of b_boxstate steer the rules: the
// deferred one suspends them, the validating one applies them even to an unchanged size.
jbox *rec(object *box) { return reinterpret_cast<jbox *>(box); }

// The result points into the box itself, so writing through it changes the box. Null for any other
// name, which callers treat as nothing to do.
double *field_of(jbox *b, symbol *which) {
    static symbol *const patching = gensym("patching_rect");
    static symbol *const presentation = gensym("presentation_rect");
    if (which == patching)
        return b->b_patching_rect;
    if (which == presentation)
        return b->b_presentation_rect;
    return nullptr;
}

bool is_patching(symbol *which) { return which == gensym("patching_rect"); }

// A "min" or "zod" of the patching size: two numbers, or none.
bool size_limit(object *box, const char *name, double *w, double *h) {
    qlong argc = 0;
    atom *argv = nullptr;
    bool ok = object_attr_attr_getvalueof(box, gensym("patching_size"), gensym(name), &argc,
                                          &argv) == QERR_NONE &&
              argc >= 2;
    if (ok) {
        *w = atom_getfloat(argv);
        *h = atom_getfloat(argv + 1);
    }
    // Freed even when the answer is false, since a value with fewer than two atoms still comes
    // back in argv. In that case w and h keep what the caller put there.
    if (argv)
        sysmem_freeptr(argv);
    return ok;
}

void apply_limits(object *box, qrect *r) {
    double w = 0, h = 0;
    // The minimum is applied before "zod", so the latter wins a conflict: width 50 with min 100
    // and zod 80 becomes 100, then 80.
    if (size_limit(box, "min", &w, &h)) {
        r->width = std::max(r->width, w);
        r->height = std::max(r->height, h);
    }
    if (size_limit(box, "zod", &w, &h)) {
        r->width = std::min(r->width, w);
        r->height = std::min(r->height, h);
    }
}

// A text box is as wide as its text needs at least, and as high as it.
void fit_text(object *box, qrect *r) {
    qor::TextLayout t{};
    if (!qor::box_text_layout(box, r->width, r->height, &t))
        return;
    // Widening can change how the text wraps, so the height measured at the old width no longer
    // counts: a box proposed at 40 with a minimum width of 60 is measured again at 60.
    if (t.minwidth > r->width) {
        r->width = t.minwidth;
        if (!qor::box_text_layout(box, r->width, r->height, &t))
            return;
    }
    // The proposed height is replaced, not just raised: 100 asked for text that needs 20 gives 20,
    // unless minheight is larger.
    r->height = std::max(t.height, t.minheight);
}

// An inlet or outlet box inside a subpatcher moves its element of the
// holding box to keep left-to-right order, and its siblings renumber.
void follow_in_holder(object *box) {
    const jpatcher *p = qor::patcher_record(rec(box)->b_patcher);
    if (!p || !p->box)
        return;
    symbol *cls = object_classname(box);
    void *element = nullptr;
    if (cls == gensym("inlet") && jinlet_get_inlet(box, &element) == QERR_NONE)
        jbox_moveinlet(p->box, element);
    else if (cls == gensym("outlet") &&
             joutlet_get_outlet(box, reinterpret_cast<outlet **>(&element)) == QERR_NONE)
        jbox_moveoutlet(p->box, static_cast<outlet *>(element));
    else
        return;
    jbox_redraw(rec(box));
    // While the patcher is being freed its box list is left alone. Otherwise only boxes of the
    // same class are repainted, since inlets and outlets are numbered apart.
    if (p->p_beingfreed || !p->p_boxes)
        return;
    for (linklist_element *e = p->p_boxes->l_head; e; e = e->next) {
        auto *other = static_cast<object *>(e->item);
        if (other && other != box && object_classname(other) == cls)
            jbox_redraw(rec(other));
    }
}

// The width and height of a rectangle entry of the prototype; a missing
// entry or a zero size gives none.
bool prototype_size(dictionary *proto, symbol *key, double *size) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(proto, key, &n, &v) != QERR_NONE || n < 4)
        return false;
    size[0] = atom_getfloat(v + 2);
    size[1] = atom_getfloat(v + 3);
    // size may have been filled although the answer is false, so it counts only after a true one;
    // a later attempt overwrites it.
    return size[0] != 0 && size[1] != 0;
}

} // namespace

extern "C" {

qerr jbox_getrect(object *box, symbol *which, qrect *rect) {
    const double *f = box && rect ? field_of(rec(box), which) : nullptr;
    if (!f)
        return QERR_GENERIC;
    *rect = {f[0], f[1], f[2], f[3]};
    return QERR_NONE;
}

void jbox_checksize(object *box, symbol *which, qrect *r) {
    jbox *b = rec(box);
    const double *cur = b && r ? field_of(b, which) : nullptr;
    if (!cur || (b->b_boxstate & JBOX_STATE_DEFERRED))
        return;
    const bool ready = (b->b_boxstate & JBOX_STATE_READY) != 0;
    const bool validating = (b->b_boxstate & JBOX_STATE_VALIDATING) != 0;
    // A box that keeps its exact size skips the rules and so keeps that size when only its
    // position changes. Boxes not yet ready, under validation or without a positive size go on to
    // be checked.
    if (ready && !validating && cur[2] > 0 && cur[3] > 0 && r->width == cur[2] &&
        r->height == cur[3])
        return; // a pure move
    // This is the cleared rectangle jbox_setpresentation writes when the mode goes off; the
    // minimum size would otherwise blow the zeros up again.
    if (!is_patching(which) && !b->b_presentation && r->width == 0 && r->height == 0)
        return;
    static symbol *const oksize = gensym("oksize");
    // The class may settle the size itself: when its "oksize" answers zero, r stands as that
    // method left it, and neither the limits nor the text fit apply.
    if (method m = zgetfn(box, oksize); m && !m(box, r))
        return;
    apply_limits(box, r);
    if (b->b_textfield && !b->b_growboth)
        fit_text(box, r);
}

void jbox_setrect(jbox *jb, symbol *which, double x, double y, double width, double height) {
    object *box = jb ? &jb->b_ob : nullptr;
    double *f = box ? field_of(rec(box), which) : nullptr;
    if (!f)
        return;
    qrect r = {x, y, width, height};
    jbox_checksize(box, which, &r);
    // Compared after the rules, so a request they undo causes no notice: with a minimum width of
    // 50, asking a box 50 wide for 30 comes back as 50 and ends here.
    if (r.x == f[0] && r.y == f[1] && r.width == f[2] && r.height == f[3])
        return;
    f[0] = r.x;
    f[1] = r.y;
    f[2] = r.width;
    f[3] = r.height;
    // jbox_io is given only the box, so the new rectangle has to be stored first; it runs before
    // the notice so that the patcher hears of the change with the inlets already placed.
    if (is_patching(which))
        jbox_io(rec(box));
    if (object *p = rec(box)->b_patcher)
        jpatcher_boxnotify(p, box, which);
    if (is_patching(which))
        follow_in_holder(box);
}

void jbox_validaterects(jbox *jb) {
    object *box = jb ? &jb->b_ob : nullptr;
    jbox *b = rec(box);
    if (!b || (b->b_boxstate & JBOX_STATE_DEFERRED))
        return;
    // The current values are passed back in, which would count as a pure move; this bit makes
    // jbox_checksize apply the rules all the same. It must be cleared afterwards, or later moves
    // would be checked in full too.
    b->b_boxstate |= JBOX_STATE_VALIDATING;
    const double *r = b->b_patching_rect;
    jbox_setrect(rec(box), gensym("patching_rect"), r[0], r[1], r[2], r[3]);
    if (b->b_presentation) {
        r = b->b_presentation_rect;
        jbox_setrect(rec(box), gensym("presentation_rect"), r[0], r[1], r[2], r[3]);
    }
    b->b_boxstate &= ~JBOX_STATE_VALIDATING;
}

void jbox_setpresentation(jbox *jb, char flag) {
    object *box = jb ? &jb->b_ob : nullptr;
    jbox *b = rec(box);
    if (!b)
        return;
    flag = flag ? 1 : 0;
    if (flag == b->b_presentation)
        return;
    // Set before the rectangle changes, because jbox_checksize reads it: the zeros written on
    // switching off pass untouched only once the flag is 0.
    b->b_presentation = flag;
    symbol *presentation_rect = gensym("presentation_rect");
    if (flag) {
        // Presentation starts as a copy of the patching rectangle, position included; an earlier
        // presentation rectangle is not brought back.
        const double *r = b->b_patching_rect;
        jbox_setrect(rec(box), presentation_rect, r[0], r[1], r[2], r[3]);
    } else {
        jbox_setrect(rec(box), presentation_rect, 0, 0, 0, 0);
    }
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, box, gensym("presentation"));
}

bool jbox_intersectsrect(object *box, symbol *which, const qrect *rect) {
    qrect r{};
    if (!rect || jbox_getrect(box, which, &r) != QERR_NONE)
        return false;
    // Rectangles that merely touch do not intersect: one from 0 to 10 and one starting at 10 fail
    // on 10 < 10.
    return r.x < rect->x + rect->width && rect->x < r.x + r.width &&
           r.y < rect->y + rect->height && rect->y < r.y + r.height;
}

bool jbox_intersectspt(object *box, symbol *which, const qpt *pt) {
    qrect r{};
    if (!pt || jbox_getrect(box, which, &r) != QERR_NONE)
        return false;
    // The left and top edges belong to the box, the right and bottom ones do not: x 10 with width
    // 20 takes in 10 but not 30.
    return pt->x >= r.x && pt->x < r.x + r.width && pt->y >= r.y && pt->y < r.y + r.height;
}

symbol *jbox_whichviewrect(qlong argc, atom *argv, object **view) {
    symbol *patching = gensym("patching_rect");
    if (view)
        *view = nullptr;
    if (argc < 1 || !argv)
        return patching;
    // The symbol is returned unchecked; a name that is no rectangle is turned down later, when
    // field_of finds nothing for it.
    if (argv->a_type == ATOM_SYM && argv->a_w.w_sym)
        return argv->a_w.w_sym;
    if (argv->a_type != ATOM_OBJ || !argv->a_w.w_obj)
        return patching;
    object *v = argv->a_w.w_obj;
    if (view)
        *view = v;
    return object_attr_getchar(v, gensym("presentation")) ? gensym("presentation_rect") : patching;
}

void jbox_set_to_defaultsize(jbox *b, qlong argc, atom *argv) {
    qorclass *c = b ? object_class(&b->b_ob) : nullptr;
    auto *proto = c ? static_cast<dictionary *>(class_extra_lookup(c, gensym("prototype"))) : nullptr;
    if (!proto)
        return;
    symbol *which = jbox_whichviewrect(argc, argv, nullptr);
    double size[2];
    // The named rectangle is tried first, then the patching one if presentation was asked for,
    // then "rect"; the first with two nonzero sizes wins.
    const bool found = prototype_size(proto, which, size) ||
                       (which == gensym("presentation_rect") &&
                        prototype_size(proto, gensym("patching_rect"), size)) ||
                       prototype_size(proto, gensym("rect"), size);
    if (!found)
        return;
    const qsize wanted = {size[0], size[1]};
    if (which == gensym("presentation_rect"))
        jbox_set_presentation_size(&b->b_ob, &wanted);
    else
        jbox_set_patching_size(&b->b_ob, &wanted);
}

void jbox_setrect_scalefontsize(object *box, symbol *which, const qrect *rect) {
    jbox *b = rec(box);
    const double *cur = b && rect ? field_of(b, which) : nullptr;
    if (!cur)
        return;
    qor::TextLayout t{};
    // Without a text field that measures, or with both sides growing, only the rectangle is set.
    // The height test also keeps the division below from a zero divisor.
    if (!b->b_textfield || b->b_growboth || cur[3] <= 0 ||
        !qor::box_text_layout(box, cur[2], cur[3], &t)) {
        jbox_setrect(rec(box), which, rect->x, rect->y, rect->width, rect->height);
        return;
    }
    // A box of height 20 set to 30 takes its font from 12 to 18. This must come before
    // jbox_setrect, since cur points at the box's own rectangle and would then hold the new
    // height.
    b->b_fontsize *= rect->height / cur[3];
    jbox_setrect(rec(box), which, rect->x, rect->y, rect->width, rect->height);
    // t.lines was measured before the change, so the box is fitted to the line count it had then.
    jbox_reline(rec(box), which, t.lines);
}

} // extern "C"
