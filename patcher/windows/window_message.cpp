/*
** patcher/windows/window_message.cpp
** "window": the legacy text form's line count and font, the size asked
** through a relaying "thispatcher", and every other request, forwarded to
** the first view or kept until the patcher has one. Also the font that
** boxes of the legacy text form take from the state "setfont" left.
*/
#include "patcher/windows/patcher_windows.h"

#include "core/classes/class_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <new>

namespace {

symbol *sym(const char *text) { return gensym(text); }

jpatcher_legacystate *legacy_of(jpatcher *x) {
    if (!x->p_legacy)
        if ((x->p_legacy = new (std::nothrow) jpatcher_legacystate{}) != nullptr) {
            x->p_legacy->fontname = sym("");
            x->p_legacy->fontnum = -1;
        }
    return x->p_legacy;
}

qlong font_number(symbol *font) {
    auto getnumber = qor::patchers_hooks().fontinfo_getnumber;
    qlong number = getnumber && font ? getnumber(font) : -1;
    return number < 0 ? -100 : number;
}

// "Sans Serif" stands for the patcher's own font; any other name goes
// through the font map, and a replaced name keeps no table number.
void set_font(jpatcher *x, qlong argc, atom *argv) {
    jpatcher_legacystate *state = legacy_of(x);
    if (!state || argc < 2 || argv[1].a_type != ATOM_SYM)
        return;
    symbol *name = atom_getsym(argv + 1);
    if (name == sym("Sans Serif")) {
        state->fontname = x->fontname ? x->fontname : sym("");
        state->fontnum = int16_t(font_number(state->fontname));
    } else {
        char replaced = 0;
        auto mapping = qor::patchers_hooks().fontmap_getmapping;
        symbol *font = mapping ? mapping(name, &replaced) : name;
        state->fontname = font ? font : name;
        state->fontnum = int16_t(replaced ? -200 : font_number(state->fontname));
    }
    if (argc > 2 && (argv[2].a_type == ATOM_LONG || argv[2].a_type == ATOM_FLOAT))
        state->fontsize = atom_getfloat(argv + 2);
}

// The answer goes out of the "thispatcher" box that is relaying a message
// to the patcher; asked any other way, there is no one to answer.
void answer_size(jpatcher *x) {
    auto *out = reinterpret_cast<outlet *>(sym("g_thispatcher_out2")->thing);
    if (!out)
        return;
    atom size[5];
    atom_setsym(size, sym("size"));
    atom_setlong(size + 1, qlong(x->defrect[0]));
    atom_setlong(size + 2, qlong(x->defrect[1]));
    atom_setlong(size + 3, qlong(x->defrect[0] + x->defrect[2]));
    atom_setlong(size + 4, qlong(x->defrect[1] + x->defrect[3]));
    outlet_anything(out, sym("window"), 5, size);
}

// An imported document that asked its window not to grow shows neither
// status bar nor toolbar.
void keep_pending(jpatcher *x, qlong argc, atom *argv) {
    jpatcher_appendvismessage(&x->p_ob, sym("window"), argc, argv);
    if (!x->p_imported)
        return;
    for (qlong i = 0; i < argc; i++)
        if (argv[i].a_type == ATOM_SYM && argv[i].a_w.w_sym == sym("nogrow")) {
            x->statusbarvisible = 0;
            x->toolbarvisible = 0;
            return;
        }
}

void *window_msg(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return nullptr;
    symbol *what = atom_getsym(argv);
    if (what == sym("linecount")) {
        if (argc > 1 && (argv[1].a_type == ATOM_LONG || argv[1].a_type == ATOM_FLOAT))
            x->p_extra->linecount = atom_getlong(argv + 1);
    } else if (what == sym("setfont")) {
        set_font(x, argc, argv);
    } else if (object *view = jpatcher_get_firstview(p)) {
        object_method(view, sym("window"), p, reinterpret_cast<void *>(argc), argv);
    } else if (what == sym("getsize")) {
        answer_size(x);
    } else {
        keep_pending(x, argc, argv);
    }
    return nullptr;
}

} // namespace

extern "C" {

qlong jpatcher_getboxfont(object *p, int16_t fontnum, int16_t *size, symbol **fontname) {
    jpatcher *x = qor::patcher_record(p);
    jpatcher_legacystate *state = x ? legacy_of(x) : nullptr;
    qor::PatchersHooks &h = qor::patchers_hooks();
    symbol *tablename = h.fontinfo_getname ? h.fontinfo_getname(fontnum) : nullptr;
    if (tablename == sym(""))
        tablename = nullptr;
    if (!state || state->fontnum == -1) {
        if (fontname)
            *fontname = tablename ? tablename : sym("");
        return fontnum;
    }
    if (size)
        *size = h.fontinfo_getsize ? int16_t(h.fontinfo_getsize(int16_t(state->fontsize)))
                                   : int16_t(state->fontsize);
    if (fontname) {
        if (state->fontnum != 0 && state->fontnum != -100)
            *fontname = state->fontname;
        else
            *fontname = tablename ? tablename : state->fontname;
    }
    return 0;
}

void jpatcher_windowmessage_initclass(qorclass *c) {
    class_addmethod(c, qor::as_method(window_msg), "window", ATOM_GIMME, 0);
}

} // extern "C"
