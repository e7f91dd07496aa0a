/*
** boxes/base/jbox_attributes.cpp
** The attributes every box class gets from jbox_initclass: rectangles
** and their position and size views, the held object, the links to the
** patcher and the neighbouring boxes, font, colour, hint and annotation,
** and the one-byte flags. Setters that change what a view shows tell the
** patcher; the rest only store.
*/
#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr qlong READONLY_HIDDEN = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;
constexpr qlong INTERNAL = ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET;

void tell(jbox *b, const char *change) {
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym(change));
}

qerr answer(qlong *argc, atom **argv, qlong n) {
    char alloc = 0;
    if (!argc || !argv)
        return QERR_GENERIC;
    return atom_alloc_array(n, argc, argv, &alloc) == QERR_NONE && *argc >= n ? QERR_NONE
                                                                              : QERR_OUTOFMEM;
}

qerr answer_doubles(qlong *argc, atom **argv, const double *v, qlong n) {
    qerr err = answer(argc, argv, n);
    if (err != QERR_NONE)
        return err;
    *argc = n;
    for (qlong i = 0; i < n; i++)
        atom_setfloat(*argv + i, v[i]);
    return QERR_NONE;
}

qerr answer_obj(qlong *argc, atom **argv, void *x) {
    qerr err = answer(argc, argv, 1);
    if (err == QERR_NONE)
        atom_setobj(*argv, x);
    return err;
}

qerr answer_sym(qlong *argc, atom **argv, symbol *s) {
    qerr err = answer(argc, argv, 1);
    if (err == QERR_NONE)
        atom_setsym(*argv, s ? s : gensym(""));
    return err;
}

/* Rectangles. The presentation rectangle reads as the patching one while
   the box is not in presentation, so callers need not ask which view the
   box shows in. */

template <bool Presentation> double *stored_rect(jbox *b) {
    return Presentation ? b->b_presentation_rect : b->b_patching_rect;
}

template <bool Presentation> double *shown_rect(jbox *b) {
    return Presentation && b->b_presentation ? b->b_presentation_rect : b->b_patching_rect;
}

template <bool Presentation> qerr get_rect(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_doubles(argc, argv, shown_rect<Presentation>(b), 4);
}

// The atoms given replace x, y, width, height in turn; the rest stay.
template <bool Presentation> qerr set_rect(jbox *b, object *, qlong argc, atom *argv) {
    double *r = stored_rect<Presentation>(b);
    for (qlong i = 0; i < argc && i < 4; i++)
        r[i] = atom_getfloat(argv + i);
    jbox_redraw(b);
    return QERR_NONE;
}

template <bool Presentation> qerr get_position(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_doubles(argc, argv, shown_rect<Presentation>(b), 2);
}

template <bool Presentation> qerr set_position(jbox *b, object *, qlong argc, atom *argv) {
    double *r = stored_rect<Presentation>(b);
    for (qlong i = 0; i < argc && i < 2; i++)
        r[i] = atom_getfloat(argv + i);
    jbox_redraw(b);
    return QERR_NONE;
}

template <bool Presentation> qerr get_size(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_doubles(argc, argv, shown_rect<Presentation>(b) + 2, 2);
}

// Exactly a width and a height, or nothing changes.
template <bool Presentation> qerr set_size(jbox *b, object *, qlong argc, atom *argv) {
    if (argc != 2 || !argv)
        return QERR_GENERIC;
    double *r = stored_rect<Presentation>(b);
    r[2] = atom_getfloat(argv);
    r[3] = atom_getfloat(argv + 1);
    jbox_redraw(b);
    return QERR_NONE;
}

/* Links. */

object *held(jbox *b) { return b->b_object ? b->b_object : &b->b_ob; }

qerr get_qorclass(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, object_classname(held(b)));
}

qerr get_object(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_obj(argc, argv, held(b));
}

qerr get_patcher(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_obj(argc, argv, b->b_patcher);
}

qerr get_neighbour(jbox *b, bool next, qlong *argc, atom **argv) {
    jpatcher *p = qor::patcher_record(b->b_patcher);
    void *other = nullptr;
    if (p && p->p_boxes) {
        if (next)
            linklist_next(p->p_boxes, b, &other);
        else
            linklist_prev(p->p_boxes, b, &other);
    }
    return answer_obj(argc, argv, other);
}

qerr get_nextobject(jbox *b, object *, qlong *argc, atom **argv) {
    return get_neighbour(b, true, argc, argv);
}

qerr get_prevobject(jbox *b, object *, qlong *argc, atom **argv) {
    return get_neighbour(b, false, argc, argv);
}

/* Texts the box owns: a copy is kept, the former one freed. */

qerr store_text(char **field, symbol *s) {
    size_t n = std::strlen(s->name) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(n)));
    if (!copy)
        return QERR_OUTOFMEM;
    std::memcpy(copy, s->name, n);
    sysmem_freeptr(*field);
    *field = copy;
    return QERR_NONE;
}

qerr get_hint(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, gensym(b->b_hint ? b->b_hint : ""));
}

qerr set_hint(jbox *b, object *, qlong argc, atom *argv) {
    symbol *s = argc >= 1 && argv ? atom_getsym(argv) : nullptr;
    if (!s)
        return QERR_GENERIC;
    return store_text(&b->b_hint, s);
}

qerr get_annotation(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, gensym(b->b_annotation ? b->b_annotation : ""));
}

qerr set_annotation(jbox *b, object *, qlong argc, atom *argv) {
    if (argc != 1 || !argv || argv->a_type != ATOM_SYM || !argv->a_w.w_sym)
        return QERR_GENERIC;
    qerr err = store_text(&b->b_annotation, argv->a_w.w_sym);
    if (err == QERR_NONE)
        tell(b, "annotation");
    return err;
}

/* Font and colour. */

qerr set_fontname(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv->a_type != ATOM_SYM)
        return QERR_GENERIC;
    b->b_fontname = argv->a_w.w_sym;
    jbox_redraw(b);
    return QERR_NONE;
}

qerr set_fontface(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    if (argv->a_type == ATOM_LONG) {
        b->b_fontface = static_cast<char>(argv->a_w.w_long);
    } else if (argv->a_type == ATOM_SYM) {
        symbol *s = argv->a_w.w_sym;
        b->b_fontface = s == gensym("bold")          ? 1
                        : s == gensym("italic")      ? 2
                        : s == gensym("bold_italic") ? 3
                                                     : 0;
    } else {
        return QERR_NONE;
    }
    jbox_redraw(b);
    return QERR_NONE;
}

qerr set_fontsize(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    b->b_fontsize = atom_getfloat(argv);
    jbox_redraw(b);
    return QERR_NONE;
}

// One number picks a palette entry counted from 0 (others: entry 0);
// three or four give the channels, alpha 1 when absent.
qerr set_color(jbox *b, object *, qlong argc, atom *argv) {
    jrgba c;
    if (argc == 1 && argv) {
        qlong n = atom_getlong(argv);
        set_jrgba_from_boxcolor_index(n >= 0 && n <= 15 ? n + 1 : 1, &c);
    } else if (argc >= 3 && argv) {
        c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
             argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    } else {
        return QERR_GENERIC;
    }
    b->b_color[0] = c.red;
    b->b_color[1] = c.green;
    b->b_color[2] = c.blue;
    b->b_color[3] = c.alpha;
    tell(b, "color");
    jbox_redraw(b);
    return QERR_NONE;
}

qerr get_color(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_doubles(argc, argv, b->b_color, 4);
}

/* Flags that views show. */

// Read-only fields take a set from code and keep their value.
qerr set_nothing(jbox *, object *, qlong, atom *) { return QERR_NONE; }

enum class Tell { always, on_change };

qerr set_flag(jbox *b, char *field, qlong argc, atom *argv, const char *change, Tell when) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    char value = atom_getlong(argv) ? 1 : 0;
    bool changed = *field != value;
    *field = value;
    if (changed || when == Tell::always)
        tell(b, change);
    return QERR_NONE;
}

qerr set_hidden(jbox *b, object *, qlong argc, atom *argv) {
    return set_flag(b, &b->b_hidden, argc, argv, "hidden", Tell::always);
}

// A box that changes group goes to the back of its new group.
qerr set_background(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    return jbox_setbackground(b, atom_getlong(argv) ? 1 : 0);
}

qerr set_ignoreclick(jbox *b, object *, qlong argc, atom *argv) {
    return set_flag(b, &b->b_ignoreclick, argc, argv, "ignoreclick", Tell::always);
}

qerr set_id(jbox *b, object *, qlong argc, atom *argv) {
    if (argc >= 1 && argv[0].a_type == ATOM_SYM)
        jbox_set_id(b, argv[0].a_w.w_sym);
    return QERR_NONE;
}

qerr set_varname(jbox *b, object *, qlong argc, atom *argv) {
    jbox_setname(b, argc >= 1 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : gensym(""));
    return QERR_NONE;
}

/* Adding them. */

void add(qorclass *c, const char *name, const char *type, qlong flags, method get, method set) {
    if (flags & ATTR_FLAG_NOSET)
        set = qor::as_method(set_nothing);
    class_addattr(c, attribute_new(gensym(name), gensym(type), flags, get, set));
}

void add_field(qorclass *c, const char *name, const char *type, qlong flags, method set,
               size_t offset) {
    if (flags & ATTR_FLAG_NOSET)
        set = qor::as_method(set_nothing);
    class_addattr(c, attr_offset_new(gensym(name), gensym(type), flags, nullptr, set,
                                     static_cast<qlong>(offset)));
}

template <bool Presentation>
void add_views(qorclass *c, const char *rect, const char *position, const char *size) {
    add(c, rect, "float64", 0, qor::as_method(get_rect<Presentation>),
        qor::as_method(set_rect<Presentation>));
    add(c, position, "float64", 0, qor::as_method(get_position<Presentation>),
        qor::as_method(set_position<Presentation>));
    add(c, size, "float64", 0, qor::as_method(get_size<Presentation>),
        qor::as_method(set_size<Presentation>));
}

void add_geometry(qorclass *c) {
    add_views<true>(c, "presentation_rect", "presentation_position", "presentation_size");
    add_views<false>(c, "patching_rect", "patching_position", "patching_size");
}

void add_links(qorclass *c) {
    add(c, "qorclass", "symbol", READONLY_HIDDEN, qor::as_method(get_qorclass), nullptr);
    add(c, "object", "object", READONLY_HIDDEN, qor::as_method(get_object), nullptr);
    add(c, "patcher", "object", READONLY_HIDDEN, qor::as_method(get_patcher), nullptr);
    add(c, "nextobject", "object", READONLY_HIDDEN, qor::as_method(get_nextobject), nullptr);
    add(c, "prevobject", "object", READONLY_HIDDEN, qor::as_method(get_prevobject), nullptr);
    add_field(c, "textfield", "object", READONLY_HIDDEN, nullptr, offsetof(jbox, b_textfield));
}

void add_font(qorclass *c) {
    add_field(c, "fontname", "symbol", 0, qor::as_method(set_fontname), offsetof(jbox, b_fontname));
    add_field(c, "fontface", "char", 0, qor::as_method(set_fontface), offsetof(jbox, b_fontface));
    add_field(c, "fontsize", "float64", 0, qor::as_method(set_fontsize),
              offsetof(jbox, b_fontsize));
}

void add_flags(qorclass *c, qlong flags) {
    add_field(c, "hidden", "char", 0, qor::as_method(set_hidden), offsetof(jbox, b_hidden));
    add_field(c, "canhilite", "char", READONLY_HIDDEN, nullptr, offsetof(jbox, b_canhilite));
    add_field(c, "background", "char", 0, qor::as_method(set_background),
              offsetof(jbox, b_background));
    add_field(c, "ignoreclick", "char", flags & JBOX_IGNORECLICK ? READONLY_HIDDEN : 0,
              qor::as_method(set_ignoreclick), offsetof(jbox, b_ignoreclick));
    static constexpr struct {
        const char *name;
        size_t offset;
    } readonly[] = {
        {"drawfirstin", offsetof(jbox, b_drawfirstin)}, {"growy", offsetof(jbox, b_growy)},
        {"growboth", offsetof(jbox, b_growboth)},       {"nogrow", offsetof(jbox, b_nogrow)},
        {"drawinlast", offsetof(jbox, b_drawinlast)},
    };
    for (const auto &f : readonly)
        add_field(c, f.name, "char", READONLY_HIDDEN, nullptr, f.offset);
    add_field(c, "mousedragdelta", "char", INTERNAL, nullptr, offsetof(jbox, b_mousedragdelta));
    add_field(c, "presentation", "char", 0, nullptr, offsetof(jbox, b_presentation));
}

} // namespace

extern "C" {

void jbox_initclass(qorclass *c, qlong flags) {
    if (!c)
        return;
    add_geometry(c);
    add_links(c);
    add_flags(c, flags);
    if (flags & (JBOX_TEXTFIELD | JBOX_FONTATTR))
        add_font(c);
    add(c, "hint", "symbol", 0, qor::as_method(get_hint), qor::as_method(set_hint));
    if (flags & JBOX_COLOR)
        add(c, "color", "float64", 0, qor::as_method(get_color), qor::as_method(set_color));
    add_field(c, "varname", "symbol", 0, qor::as_method(set_varname), offsetof(jbox, b_varname));
    add_field(c, "id", "symbol", 0, qor::as_method(set_id), offsetof(jbox, b_id));
    add_field(c, "prototypename", "symbol", INTERNAL, nullptr, offsetof(jbox, b_prototypename));
    add(c, "annotation", "symbol", 0, qor::as_method(get_annotation),
        qor::as_method(set_annotation));
    jbox_order_initclass(c);
}

} // extern "C"
