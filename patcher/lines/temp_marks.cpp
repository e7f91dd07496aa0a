/*
** patcher/lines/temp_marks.cpp
** Temporary marks: a marking level is one bit of every box's mark word,
** so a pass that marks boxes inside another pass leaves the outer pass's
** marks alone. Lines carry one mark byte without nesting.
*/
#include "patcher/lines/patcher_lines.h"

#include "patcher/lines/lines_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cassert>

namespace qor {

// Without the hook the caller gets the defaults: null boxes and -1 for both indices.
LineEnds line_ends_of(object *line) {
    LineEnds e;
    if (patchers_hooks().line_ends)
        patchers_hooks().line_ends(line, &e.box1, &e.outlet, &e.box2, &e.inlet);
    return e;
}

qlong *box_markword(object *box) {
    return box && patchers_hooks().box_mark ? patchers_hooks().box_mark(box) : nullptr;
}

} // namespace qor

using namespace qor;

extern "C" {

void jpatcher_box_pushtemp(object *p) {
    if (jpatcher *x = patcher_record(p)) {
        // Levels nest up to the width of the mark word.
        assert(x->p_tempmark >= 0 && x->p_tempmark < (qlong{1} << 62));
        // Doubling 0 would stay 0, so the first level is set to 1; deeper ones then run 2, 4, 8,
        // one bit each.
        x->p_tempmark = x->p_tempmark ? x->p_tempmark * 2 : 1;
    }
}

// Halving steps 4, 2, 1, 0, and a pop at 0 stays at 0. The boxes keep the bit of the level just
// left, so the next push to that depth needs jpatcher_box_cleartemp before marking.
void jpatcher_box_poptemp(object *p) {
    if (jpatcher *x = patcher_record(p))
        x->p_tempmark /= 2;
}

// Only the current level's bit goes: at level 2 a mark word of 3 becomes 1. At level 0 the mask
// keeps every bit, so nothing changes.
void jpatcher_box_cleartemp(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x || !x->p_boxes)
        return;
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        if (qlong *mark = box_markword(static_cast<object *>(e->item)))
            *mark &= ~current_mark(x);
}

void jpatcher_box_marktemp(object *p, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return;
    // With no level open the bit to set would be 0 and the marking would silently do nothing, so
    // it is reported instead.
    if (!current_mark(x)) {
        bug("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    for (qlong i = 0; argv && i < argc; i++)
        if (qlong *mark = box_markword(jpatcher_boxfromatom(p, argv + i)))
            *mark |= current_mark(x);
}

// The answer is the level's bit itself, not 1: a box marked at the third level gives 4. Test it
// for nonzero only.
qlong jpatcher_box_checktemp(object *p, object *box) {
    jpatcher *x = patcher_record(p);
    qlong *mark = box_markword(box);
    return x && mark ? (*mark & current_mark(x)) : 0;
}

// The level comes from the patcher stored in the box under "#P". The counter is added to, not
// reset, so the caller starts it at 0.
void jbox_counttemp(object *box, qlong *counter) {
    void *p = nullptr;
    object_obex_lookup(box, gensym("#P"), &p);
    if (counter && jpatcher_box_checktemp(static_cast<object *>(p), box))
        ++*counter;
}

// With no levels here, this also wipes a mark that an enclosing pass has set.
void jpatchline_cleartemp(object *line) {
    if (uint8_t *mark = patchers_hooks().line_mark ? patchers_hooks().line_mark(line) : nullptr)
        *mark = 0;
}

void jpatchline_counttemp(object *line, qlong *counter) {
    uint8_t *mark = patchers_hooks().line_mark ? patchers_hooks().line_mark(line) : nullptr;
    if (counter && mark && *mark)
        ++*counter;
}

void jpatcher_patchline_marktemp(object *p, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x || !patchers_hooks().line_mark)
        return;
    for (qlong i = 0; argv && i < argc; i++) {
        if (argv[i].a_type != ATOM_OBJ)
            continue;
        // A moniker answers "resolve" with its line; a line stands for itself.
        object *o = argv[i].a_w.w_obj;
        // Lines held by this patcher are taken directly; only other objects are asked to resolve,
        // and a line resolved from another patcher is dropped.
        object *line = patcher_holdsline(x, o) ? o : nullptr;
        if (!line && o && my_object_getmethod(o, gensym("resolve"))) {
            object_method(o, gensym("resolve"), p, &line);
            if (line && !patcher_holdsline(x, line))
                line = nullptr;
        }
        if (line)
            if (uint8_t *mark = patchers_hooks().line_mark(line))
                *mark = 1;
    }
}

} // extern "C"
