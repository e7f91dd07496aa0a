/*
** boxes/jbox.cpp
** The box record's life: a box enters the patcher that is loading, takes
** a fresh id, announces its name changes and its end through the
** patcher's notifications, and spools its redraws from any thread.
*/
#include "boxes/box_record.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

// Sets up a box record, ties it to a patcher and takes it out again. jbox_new finds the patcher,
// reads the saved fields, settles the id, links the box and only then applies its name; jbox_free
// announces the end before unlinking. Changes to id and varname go through jbox_set_id and
// jbox_set_varname, whether they come from code or from the attributes set up in jbox_initclass,
// so the patcher hears of them. A null b_patcher turns the notifications and redraws off.
dictionary *box_dictionary(atom *a) {
    if (a->a_type != ATOM_OBJ || !a->a_w.w_obj ||
        object_classname(a->a_w.w_obj) != gensym("dictionary"))
        return nullptr;
    return reinterpret_cast<dictionary *>(a->a_w.w_obj);
}

// A rectangle of four numbers; fewer leave the field as it is.
void read_rect(dictionary *d, const char *key, double *field) {
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, gensym(key), &n, &v) != QERR_NONE || n < 4)
        return;
    for (int i = 0; i < 4; i++)
        field[i] = atom_getfloat(v + i);
}

void read_dictionary(jbox *b, dictionary *d) {
    read_rect(d, "patching_rect", b->b_patching_rect);
    read_rect(d, "presentation_rect", b->b_presentation_rect);
    qlong flag = 0;
    // A missing key leaves the flag as it was; any nonzero value is stored as 1.
    if (dictionary_getlong(d, gensym("hidden"), &flag) == QERR_NONE)
        b->b_hidden = flag ? 1 : 0;
    if (dictionary_getlong(d, gensym("presentation"), &flag) == QERR_NONE)
        b->b_presentation = flag ? 1 : 0;
}

qerr set_id(jbox *b, object *, qlong argc, atom *argv) {
    if (argc >= 1 && argv[0].a_type == ATOM_SYM)
        jbox_set_id(b, argv[0].a_w.w_sym);
    return QERR_NONE;
}

qerr set_varname(jbox *b, object *, qlong argc, atom *argv) {
    // Anything but a symbol clears the name, which also announces the loss of the old one.
    jbox_set_varname(b, argc >= 1 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : gensym(""));
    return QERR_NONE;
}

} // namespace

extern "C" {

void jbox_initclass(qorclass *c, qlong) {
    if (!c)
        return;
    class_addattr(c, attr_offset_array_new(gensym("patching_rect"), gensym("float64"), 4, 0,
                                           nullptr, nullptr, 0, offsetof(jbox, b_patching_rect)));
    class_addattr(c, attr_offset_array_new(gensym("presentation_rect"), gensym("float64"), 4, 0,
                                           nullptr, nullptr, 0,
                                           offsetof(jbox, b_presentation_rect)));
    class_addattr(c, attr_offset_new(gensym("hidden"), gensym("char"), 0, nullptr, nullptr,
                                     offsetof(jbox, b_hidden)));
    class_addattr(c, attr_offset_new(gensym("presentation"), gensym("char"), 0, nullptr, nullptr,
                                     offsetof(jbox, b_presentation)));
    // Unlike the rectangles and flags above, id and varname get setters of their own, because a
    // plain write to the field would not tell the patcher.
    class_addattr(c, attr_offset_new(gensym("id"), gensym("symbol"), 0, nullptr,
                                     qor::as_method(set_id), offsetof(jbox, b_id)));
    class_addattr(c, attr_offset_new(gensym("varname"), gensym("symbol"), 0, nullptr,
                                     qor::as_method(set_varname), offsetof(jbox, b_varname)));
}

qerr jbox_new(jbox *b, qlong, qlong argc, atom *argv) {
    if (!b)
        return QERR_GENERIC;
    dictionary *d = argc >= 1 && argv ? box_dictionary(argv) : nullptr;
    void *bound = nullptr;
    object_obex_lookup(b, gensym("#P"), &bound);
    object *given = nullptr;
    if (!bound && d)
        dictionary_getobject(d, gensym("#P"), &given);
    // The first patcher found wins: the one already bound to the box, then the dictionary's, then
    // whatever "#P" currently points to.
    auto *patcher = static_cast<object *>(bound ? bound : given ? given : gensym("#P")->thing);
    b->b_varname = gensym("");
    // Constructs the atomic in place, since the record's memory is already allocated; jbox_redraw
    // relies on it.
    new (&b->b_spool) std::atomic<uint8_t>(0);
    b->b_patcher = patcher;
    if (d)
        read_dictionary(b, d);
    // Having no patcher is not an error, but the box then gets no id here and its dictionary's
    // varname is not read.
    if (!patcher)
        return QERR_NONE;
    object_obex_store(b, gensym("#P"), patcher);
    symbol *id = nullptr;
    // A saved id is kept only when it is not empty and no box in the patcher has it; otherwise a
    // new one is made. The search runs before linking, so it cannot find this box itself.
    if (d && dictionary_getsym(d, gensym("id"), &id) == QERR_NONE && id && id->name[0] &&
        !jpatcher_getboxfromid(patcher, id))
        b->b_id = id;
    else
        b->b_id = jpatcher_newobjid(patcher);
    jpatcher_linkbox(patcher, &b->b_ob);
    symbol *varname = nullptr;
    // Named after linking, so "varname_set" goes out for a box the patcher already holds.
    if (d && dictionary_getsym(d, gensym("varname"), &varname) == QERR_NONE && varname)
        jbox_set_varname(b, varname);
    return QERR_NONE;
}

void jbox_free(jbox *b) {
    if (!b || !b->b_patcher)
        return;
    // Sent while the box is still linked and its fields are intact. Clearing b_patcher afterwards
    // makes a second call do nothing.
    jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("free"));
    jpatcher_unlinkbox(b->b_patcher, &b->b_ob);
    b->b_patcher = nullptr;
}

void jbox_redraw(jbox *b) {
    if (!b || !b->b_patcher)
        return;
    // The atomic OR keeps other spool bits set by other threads; relaxed order promises nothing
    // about the box's other fields.
    b->b_spool.fetch_or(JBOX_SPOOL_REDRAW, std::memory_order_relaxed);
    qor::patcher_spoolredraw(b->b_patcher);
}

void jbox_set_varname(jbox *b, symbol *name) {
    if (!b || !name || name == b->b_varname)
        return;
    // Sent while b_varname still holds the old name, as "varname_set" is sent once it holds the
    // new. Renaming sends both; clearing a name sends only this one.
    if (b->b_patcher && b->b_varname && b->b_varname->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_unset"));
    b->b_varname = name;
    if (b->b_patcher && name->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_set"));
}

void jbox_set_id(jbox *b, symbol *id) {
    if (!b || !id)
        return;
    // Stored before the patcher is told, so it can read the new id from the box.
    b->b_id = id;
    if (b->b_patcher)
        jpatcher_boxidchanged(b->b_patcher, &b->b_ob);
}

} // extern "C"
