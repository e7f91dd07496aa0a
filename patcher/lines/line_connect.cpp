/*
** patcher/lines/line_connect.cpp
** Making and finding patch lines, and the messages that do it: "connect",
** "disconnect", "sendpatchline" and "newpatchline". A patcher holds one
** line per connection; the duplicate is found by its ends, not by a walk.
*/
#include "patcher/lines/patcher_lines.h"

#include "patcher/lines/lines_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/post.h"
#include "qor/symbol.h"

using namespace qor;

namespace {

// A box given as an object, or as a number indexing the box list (newest
// first).
object *box_of(object *p, const atom *a) {
    if (a->a_type == ATOM_OBJ)
        return a->a_w.w_obj;
    if (a->a_type == ATOM_LONG)
        return jpatcher_getnthobject(p, a->a_w.w_long);
    // An atom of another type, a float or symbol for instance, names no box; callers treat the
    // null as a bad argument.
    return nullptr;
}

// Checked before atom_getlong reads an outlet, inlet or colour, so that a symbol in one of those
// places is refused instead of being read as a number.
bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

// The line the first four atoms name; null when there is none or while
// the message debugger holds a trace.
object *named_line(object *p, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    // The count is tested before any atom is read: the four are source box, outlet, destination
    // box and inlet.
    if (!x || !x->p_lines || argc < 4 || !argv || message_debug_blocking())
        return nullptr;
    // Just the outlet and inlet are type-checked here; box_of does the same for the atoms at 0 and
    // 2.
    if (!is_number(argv + 1) || !is_number(argv + 3))
        return nullptr;
    object *b1 = box_of(p, argv), *b2 = box_of(p, argv + 2);
    return b1 && b2 ? jpatcher_getpatchline(p, b1, atom_getlong(argv + 1), b2,
                                            atom_getlong(argv + 3))
                    : nullptr;
}

} // namespace

extern "C" {

// Null stands for a bad patcher, a missing box, an existing connection and a failed creation
// alike, so callers can't tell a duplicate from an error.
object *jpatcher_doconnectobj(object *p, object *box1, qlong outlet, object *box2, qlong inlet) {
    jpatcher *x = patcher_record(p);
    if (!x || !box1 || !box2 || jpatcher_getpatchline(p, box1, outlet, box2, inlet))
        return nullptr;
    // The five-atom form of the jpatchline arguments, with the patcher first;
    // jpatcher_newpatchline uses a two-atom form, patcher and dictionary.
    atom argv[5];
    atom_setobj(argv, p);
    atom_setobj(argv + 1, box1);
    atom_setlong(argv + 2, outlet);
    atom_setobj(argv + 3, box2);
    atom_setlong(argv + 4, inlet);
    auto *line =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, argv));
    // Read back by jpatcher_lastmadeline. A refused or failed connection leaves the earlier line
    // recorded.
    if (line && x->p_extra)
        x->p_extra->lastline = line;
    return line;
}

// The unnamed argument between inlet and colour is ignored. Colour and hidden are set on a line
// made by this call; when the connection already exists, the result is QERR_GENERIC and the old
// line keeps its looks.
qerr jpatcher_connectobj(object *p, object *box1, qlong outlet, object *box2, qlong inlet, qlong,
                         qlong colour, qlong hidden) {
    object *line = jpatcher_doconnectobj(p, box1, outlet, box2, inlet);
    if (!line)
        return QERR_GENERIC;
    // Zero leaves the line's colour alone. Palette numbers count from 1: 2 takes palette[1], which
    // is 204, 156, 97, and a number outside 1 to 16 gives the first entry, white.
    if (colour) {
        jrgba c;
        set_jrgba_from_boxcolor_index(colour, &c);
        object_attr_setcolor(line, gensym("patchlinecolor"), &c);
    }
    if (hidden)
        object_attr_setchar(line, gensym("hidden"), 1);
    return QERR_NONE;
}

qerr jpatcher_connectobj_withlineformat(object *p, object *box1, qlong outlet, object *box2,
                                        qlong inlet, dictionary *format) {
    object *line = jpatcher_doconnectobj(p, box1, outlet, box2, inlet);
    if (!line)
        return QERR_GENERIC;
    if (format)
        object_method(line, gensym("applyformatting"), format);
    return QERR_NONE;
}

qlong jpatcher_findline(object *line, atom *ends) {
    // The atoms run box, outlet, box, inlet, as in the connect message. Both box atoms must hold
    // objects before w_obj may be read from them; a number for a box is not looked up here.
    if (!line || !ends || ends[0].a_type != ATOM_OBJ || ends[2].a_type != ATOM_OBJ)
        return 0;
    LineEnds e = line_ends_of(line);
    return e.box1 == ends[0].a_w.w_obj && e.outlet == atom_getlong(ends + 1) &&
           e.box2 == ends[2].a_w.w_obj && e.inlet == atom_getlong(ends + 3);
}

object *jpatcher_nextline(object *p, object *line) {
    jpatcher *x = patcher_record(p);
    // A line the patcher does not hold ends here, before the list is walked. Null therefore means
    // either that or that the line is the last one.
    if (!x || !x->p_lines || !patcher_holdsline(x, line))
        return nullptr;
    for (linklist_element *e = x->p_lines->l_head; e; e = e->next)
        if (e->item == line)
            return e->next ? static_cast<object *>(e->next->item) : nullptr;
    return nullptr;
}

object *jpatcher_lastmadeline(object *p) {
    jpatcher *x = patcher_record(p);
    return x && x->p_extra ? x->p_extra->lastline : nullptr;
}

qerr jpatcher_connect(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return QERR_GENERIC;
    // The order of the tests matters: argc and argv are settled before any atom is indexed, and
    // the fifth is looked at only when there are more than four. Atoms after the fifth are
    // ignored.
    bool sound = argc >= 4 && argv && is_number(argv + 1) && is_number(argv + 3) &&
                 (argc == 4 || is_number(argv + 4));
    object *b1 = sound ? box_of(p, argv) : nullptr;
    object *b2 = sound ? box_of(p, argv + 2) : nullptr;
    if (!b1 || !b2) {
        object_error(p, "patcher: connect: invalid arguments");
        return QERR_GENERIC;
    }
    qlong outlet = atom_getlong(argv + 1), inlet = atom_getlong(argv + 3);
    // Without a fifth atom the patcher's own p_hidenewobjects decides whether the line starts
    // hidden.
    if (argc == 4)
        return jpatcher_connectobj(p, b1, outlet, b2, inlet, 0, 0, x->p_hidenewobjects);
    // A negative fifth atom hides the line and gives no colour, whatever its size.
    qlong fifth = atom_getlong(argv + 4);
    if (fifth < 0)
        return jpatcher_connectobj(p, b1, outlet, b2, inlet, 0, 0, 1);
    // Otherwise the low 16 bits are the colour number, so 65538 gives 2, and 0 sets no colour. The
    // line is shown even when p_hidenewobjects is set.
    return jpatcher_connectobj(p, b1, outlet, b2, inlet, 0, fifth & 0xffff, 0);
}

qerr jpatcher_disconnect(object *p, symbol *, qlong argc, atom *argv) {
    object *line = named_line(p, argc, argv);
    if (!line)
        return QERR_GENERIC;
    // Freeing the line object is the whole of disconnecting; nothing is unlinked by hand here.
    object_free(line);
    return QERR_NONE;
}

qerr jpatcher_sendpatchline(object *p, symbol *, qlong argc, atom *argv) {
    object *line = argc >= 5 && argv[4].a_type == ATOM_SYM ? named_line(p, argc, argv) : nullptr;
    if (!line)
        return QERR_GENERIC;
    // The fifth atom is the message name and the rest are its arguments: with seven atoms, the
    // last two are passed. The line's own result is dropped, so QERR_NONE says only that the line
    // was found.
    object_method_typed(line, argv[4].a_w.w_sym, argc - 5, argv + 5, nullptr);
    return QERR_NONE;
}

void jpatcher_newpatchline(object *p, symbol *, qlong argc, atom *argv, atom *result) {
    object *line = nullptr;
    object *d = argc >= 1 && argv && argv[0].a_type == ATOM_OBJ ? argv[0].a_w.w_obj : nullptr;
    object *inner = nullptr;
    // The dictionary must hold a sub-dictionary under "patchline", the shape that line saving
    // writes. The class is checked before the cast, since any object may arrive in the atom.
    if (patcher_record(p) && d && object_classname(d) == gensym("dictionary") &&
        dictionary_getdictionary(reinterpret_cast<dictionary *>(d), gensym("patchline"),
                                 &inner) == QERR_NONE &&
        inner) {
        atom args[2];
        atom_setobj(args, p);
        atom_setobj(args + 1, inner);
        line = static_cast<object *>(
            object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args));
    }
    // Written on failure too, as a null object, so the caller can test the atom without setting it
    // beforehand.
    if (result)
        atom_setobj(result, line);
}

} // extern "C"
