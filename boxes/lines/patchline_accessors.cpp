/*
** boxes/lines/patchline_accessors.cpp
** The patch-line and wiretap accessors: each reads or sets one attribute
** of the line, so a set runs the attribute's own setter.
*/
#include "qor/patchline.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

// The two values of a point attribute; -1 unless there are exactly two.
qerr get_point(object *line, const char *name, double *x, double *y) {
    double v[2];
    // The count is checked before v is read, so a failed or short read leaves the caller's x and y
    // as they were.
    if (!line || object_attr_getdouble_array(line, gensym(name), 2, v) != 2)
        return QERR_GENERIC;
    // Either pointer may be null when the caller wants one coordinate only.
    if (x)
        *x = v[0];
    if (y)
        *y = v[1];
    return QERR_NONE;
}

} // namespace

extern "C" {

qerr jpatchline_get_startpoint(object *line, double *x, double *y) {
    return get_point(line, "startpoint", x, y);
}

qerr jpatchline_get_endpoint(object *line, double *x, double *y) {
    return get_point(line, "endpoint", x, y);
}

qlong jpatchline_get_nummidpoints(object *line) {
    return object_attr_getlong(line, gensym("nummidpoints"));
}

// The line computes this on each read: 1 while it has no destination box, 0 once it has one.
char jpatchline_get_pending(object *line) { return object_attr_getchar(line, gensym("pending")); }

char jpatchline_get_hidden(object *line) { return object_attr_getchar(line, gensym("hidden")); }

// The char is handed on as given; jpatchline_applyformatting, by contrast, reduces the
// dictionary's flag to 0 or 1 first.
qerr jpatchline_set_hidden(object *line, char hidden) {
    return object_attr_setchar(line, gensym("hidden"), hidden);
}

qerr jpatchline_get_color(object *line, jrgba *color) {
    return object_attr_getcolor(line, gensym("patchlinecolor"), color);
}

qerr jpatchline_set_color(object *line, const jrgba *color) {
    return object_attr_setcolor(line, gensym("patchlinecolor"), color);
}

// This is the source box itself, not the object it holds. The ends and their numbers have no
// setters here because the class registers them with a setter that ignores its input.
object *jpatchline_get_box1(object *line) {
    return static_cast<object *>(object_attr_getobj(line, gensym("box1")));
}

// Null for a line still pending, so check it before use.
object *jpatchline_get_box2(object *line) {
    return static_cast<object *>(object_attr_getobj(line, gensym("box2")));
}

qlong jpatchline_get_outletnum(object *line) {
    return object_attr_getlong(line, gensym("outletnum"));
}

// Counts from 0, the leftmost inlet, which may be the destination object itself.
qlong jpatchline_get_inletnum(object *line) {
    return object_attr_getlong(line, gensym("inletnum"));
}

// A new line starts with a threshold of 6.0.
double jpatchline_get_straightthresh(object *line) {
    return object_attr_getfloat(line, gensym("straightthresh"));
}

qerr jpatchline_set_straightthresh(object *line, double threshold) {
    return object_attr_setfloat(line, gensym("straightthresh"), threshold);
}

char jpatchline_get_straightstart(object *line) {
    return object_attr_getchar(line, gensym("straightstart"));
}

qerr jpatchline_set_straightstart(object *line, char straight) {
    return object_attr_setchar(line, gensym("straightstart"), straight);
}

char jpatchline_get_straightend(object *line) {
    return object_attr_getchar(line, gensym("straightend"));
}

qerr jpatchline_set_straightend(object *line, char straight) {
    return object_attr_setchar(line, gensym("straightend"), straight);
}

// The patcher is asked afresh on each call, and a line without a patcher gives null. Freeing a
// line unlinks it from its patcher, so a loop that frees lines must fetch the next one first.
object *jpatchline_get_nextline(object *line) {
    return static_cast<object *>(object_attr_getobj(line, gensym("nextline")));
}

object *jpatchline_get_wiretap(object *line) {
    return static_cast<object *>(object_attr_getobj(line, gensym("wiretap")));
}

qlong wiretap_get_id(object *wiretap) { return object_attr_getlong(wiretap, gensym("id")); }

qlong wiretap_get_flags(object *wiretap) { return object_attr_getlong(wiretap, gensym("flags")); }

// The value is passed on whole; to change one bit, start from what wiretap_get_flags returns.
qerr wiretap_set_flags(object *wiretap, qlong flags) {
    return object_attr_setlong(wiretap, gensym("flags"), flags);
}

} // extern "C"
