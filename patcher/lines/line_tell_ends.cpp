/*
** patcher/lines/line_tell_ends.cpp
** Telling the objects at both ends of a patch line that it was made,
** deleted or moved, through their "patchlineupdate" method, so that an
** object keeping a structure of its own beside the lines stays in step;
** a line that reports for itself is asked to.
*/
#include "patcher/lines/lines_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include <cstdint>
#include <initializer_list>

namespace qor {
namespace {

object *object_in(object *box) {
    object *o = patchers_hooks().box_object ? patchers_hooks().box_object(box) : box;
    return o ? o : box;
}

void *word(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

} // namespace

void line_tell_ends(object *line, qlong type) {
    // A line that reports for itself does so as it plugs in and unplugs,
    // and tells of a new order only when there is one.
    if (auto report = patchers_hooks().line_report) {
        if (type == 2)
            report(line, 2);
        return;
    }
    LineEnds e = line_ends_of(line);
    if (!e.box1 || !e.box2)
        return;
    symbol *update = gensym("patchlineupdate");
    object *source = object_in(e.box1), *destination = object_in(e.box2);
    for (object *end : {source, destination})
        if (object_getmethod(end, update))
            object_method(end, update, line, word(type), source, word(e.outlet), destination,
                          word(e.inlet));
}

} // namespace qor
