/*
** boxes/base/jbox.cpp
** The box record's life: a box enters the patcher that is loading, takes
** a fresh id, announces its name changes and its end through the
** patcher's notifications, and spools its redraws from any thread.
*/
#include "boxes/base/box_record.h"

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
#include "qor/sysmem.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace {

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
    if (dictionary_getlong(d, gensym("hidden"), &flag) == QERR_NONE)
        b->b_hidden = flag ? 1 : 0;
    if (dictionary_getlong(d, gensym("presentation"), &flag) == QERR_NONE)
        b->b_presentation = flag ? 1 : 0;
}

// The creation flags, and what every box starts with.
void apply_flags(jbox *b, qlong flags) {
    for (double &c : b->b_color)
        c = 1.0;
    b->b_prototypename = gensym("");
    b->b_fontname = gensym("");
    b->b_drawfirstin = (flags & JBOX_DRAWFIRSTIN) != 0;
    b->b_drawsbox = (flags & JBOX_NODRAWBOX) == 0;
    b->b_drawinlast = (flags & JBOX_DRAWINLAST) != 0;
    b->b_nogrow = (flags & JBOX_NOGROW) != 0;
    b->b_growy = (flags & JBOX_GROWY) != 0;
    b->b_growboth = (flags & JBOX_GROWBOTH) != 0;
    b->b_ignoreclick = (flags & JBOX_IGNORECLICK) != 0;
    b->b_canhilite = (flags & JBOX_HILITE) != 0 || object_attr_get(b, gensym("nextfocus"));
    b->b_background = (flags & JBOX_BACKGROUND) != 0;
    b->b_mousedragdelta = (flags & JBOX_MOUSEDRAGDELTA) != 0;
}

} // namespace

extern "C" {

qerr jbox_new(jbox *b, qlong flags, qlong argc, atom *argv) {
    if (!b)
        return QERR_GENERIC;
    dictionary *d = argc >= 1 && argv ? box_dictionary(argv) : nullptr;
    void *bound = nullptr;
    object_obex_lookup(b, gensym("#P"), &bound);
    object *given = nullptr;
    if (!bound && d)
        dictionary_getobject(d, gensym("#P"), &given);
    auto *patcher = static_cast<object *>(bound ? bound : given ? given : gensym("#P")->thing);
    b->b_varname = gensym("");
    b->b_patcher = patcher;
    apply_flags(b, flags);
    if (d)
        read_dictionary(b, d);
    if (!patcher)
        return QERR_NONE;
    // A box starts in its patcher's font.
    if (symbol *font = object_attr_getsym(patcher, gensym("fontname")); font && font->name[0]) {
        b->b_fontname = font;
        b->b_fontsize = object_attr_getfloat(patcher, gensym("fontsize"));
    }
    object_obex_store(b, gensym("#P"), patcher);
    symbol *id = nullptr;
    if (d && dictionary_getsym(d, gensym("id"), &id) == QERR_NONE && id && id->name[0] &&
        !jpatcher_boxidinuse(patcher, id))
        b->b_id = id;
    else
        b->b_id = jpatcher_newobjid(patcher);
    jpatcher_linkbox(patcher, &b->b_ob);
    symbol *varname = nullptr;
    if (d && dictionary_getsym(d, gensym("varname"), &varname) == QERR_NONE && varname)
        jbox_setname(b, varname);
    return QERR_NONE;
}

void jbox_free(jbox *b) {
    if (!b)
        return;
    sysmem_freeptr(b->b_hint);
    sysmem_freeptr(b->b_annotation);
    b->b_hint = b->b_annotation = nullptr;
    jbox_set_savedtext(b, 0, nullptr);
    if (!b->b_patcher)
        return;
    jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("free"));
    jpatcher_unlinkbox(b->b_patcher, &b->b_ob);
    b->b_patcher = nullptr;
}

void jbox_setname(jbox *b, symbol *name) {
    if (!b || !name || name == b->b_varname)
        return;
    if (b->b_patcher && b->b_varname && b->b_varname->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_unset"));
    b->b_varname = name;
    if (b->b_patcher && name->name[0])
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("varname_set"));
}

void jbox_set_id(jbox *b, symbol *id) {
    if (!b || !id)
        return;
    b->b_id = id;
    if (b->b_patcher)
        jpatcher_boxidchanged(b->b_patcher, &b->b_ob);
}

qerr jbox_set_savedtext(jbox *b, qlong argc, const atom *argv) {
    if (!b || argc < 0 || (argc > 0 && !argv))
        return QERR_BADARG;
    atom *copy = nullptr;
    if (argc > 0) {
        copy = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom)) * argc));
        if (!copy)
            return QERR_OUTOFMEM;
        std::memcpy(copy, argv, sizeof(atom) * size_t(argc));
    }
    sysmem_freeptr(b->b_textatoms);
    b->b_textatoms = copy;
    b->b_textcount = argc;
    return QERR_NONE;
}

} // extern "C"
