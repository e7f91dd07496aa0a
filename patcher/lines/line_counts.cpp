/*
** patcher/lines/line_counts.cpp
** How many lines meet each inlet and outlet of the patcher's boxes, kept
** as lines are linked, rejoined and unlinked, so that a box painting its
** connected inlets and outlets asks in constant time.
*/
#include "patcher/lines/lines_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_extra.h"

namespace qor {

void linecount_add(jpatcher *x, const jpatcher_ioletkey &end, qlong delta) {
    if (!end.box)
        return;
    auto &counts = x->p_extra->ioletlines;
    auto it = counts.try_emplace(end, 0).first;
    it->second += delta;
    // No entry stays for an end no line meets: a later box at the same
    // address must not inherit it.
    if (it->second <= 0)
        counts.erase(it);
}

} // namespace qor

extern "C" qlong jpatcher_iolet_linecount(object *p, object *box, qlong index, qlong outlet) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_extra || !box)
        return 0;
    auto it = x->p_extra->ioletlines.find({box, index, outlet != 0});
    return it == x->p_extra->ioletlines.end() ? 0 : it->second;
}
