/*
** patcher/lines/lines_internal.h
** What the line files share: the ends of a line, the mark word of a box
** and the walk over a patcher's lines.
*/
#pragma once

#include "patcher/patchers/patcher_internal.h"

#include "qor/linklist.h"

#include <vector>

struct jpatcher_ioletkey;

namespace qor {

struct LineEnds {
    object *box1 = nullptr;
    qlong outlet = -1;
    object *box2 = nullptr;
    qlong inlet = -1;
};

LineEnds line_ends_of(object *line);
/* Sends "patchlineupdate" (line, type, source, outlet, destination, inlet)
   to the objects at both ends that answer it: type 1 when the line was
   made, 0 when it goes, 2 when it moved in its outlet's order. */
void line_tell_ends(object *line, qlong type);
/* Counts a line more (1) or less (-1) at one of its ends; an end without
   a box counts nothing. */
void linecount_add(jpatcher *x, const jpatcher_ioletkey &end, qlong delta);
/* The box's mark word, or null when boxes carry none. */
qlong *box_markword(object *box);
/* The current marking bit of the patcher; 0 outside any level. */
inline qlong current_mark(jpatcher *x) { return x->p_tempmark; }

/* fn(line) on a snapshot of the lines, so fn may free lines. */
template <typename F> void each_line(jpatcher *x, F fn) {
    if (!x->p_lines)
        return;
    std::vector<object *> lines;
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next)
        if (e->item)
            lines.push_back(static_cast<object *>(e->item));
    for (object *line : lines)
        if (patcher_holdsline(x, line))
            fn(line);
}

} // namespace qor
