/*
** boxes/base/jbox_attribute_accessors.cpp
** The getters and setters of the box attributes. Rectangles, fonts,
** presentation and background go through the box's own setters, which
** apply the size and font rules and tell the patcher; the rest store the
** field and, when a view shows it, tell the patcher too. A value of the
** wrong kind or length is refused and the field keeps its value.
*/
#include "boxes/base/box_accessors.h"
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Getter = qerr (*)(jbox *, object *, qlong *, atom **);
using Setter = qerr (*)(jbox *, object *, qlong, atom *);

// On entry *argc and *argv describe the caller's array, if it has one; on success *argc is the
// number of atoms written. Both pointers must be given, or nothing is touched.
qerr answer_atoms(qlong *argc, atom **argv, const std::vector<atom> &v) {
    char alloc = 0;
    if (!argc || !argv)
        return QERR_GENERIC;
    // An empty answer sets only the count and leaves *argv as it was, so a caller has to look at
    // *argc before it reads an atom.
    if (v.empty()) {
        *argc = 0;
        return QERR_NONE;
    }
    // The capacity is checked again after the call: a shorter array would be overrun by the copy
    // below. With four values and room for two the answer is QERR_OUTOFMEM.
    if (atom_alloc_array(qlong(v.size()), argc, argv, &alloc) != QERR_NONE ||
        *argc < qlong(v.size()))
        return QERR_OUTOFMEM;
    *argc = qlong(v.size());
    std::memcpy(*argv, v.data(), v.size() * sizeof(atom));
    return QERR_NONE;
}

// v must hold at least n values; nothing here checks it. A single field such as the font size is
// passed as an array of one.
std::vector<atom> doubles(const double *v, int n) {
    std::vector<atom> out(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        atom_setfloat(&out[size_t(i)], v[i]);
    return out;
}

// A null pointer still gives one atom, holding null, so a missing object reads as a count of 1 and
// not as an empty answer.
qerr answer_obj(qlong *argc, atom **argv, void *x) {
    atom a;
    atom_setobj(&a, x);
    return answer_atoms(argc, argv, {a});
}

qerr answer_sym(qlong *argc, atom **argv, symbol *s) {
    atom a;
    // A field that was never set reads as the empty symbol, which spares readers a null check on
    // the atom.
    atom_setsym(&a, s ? s : gensym(""));
    return answer_atoms(argc, argv, {a});
}

qerr answer_long(qlong *argc, atom **argv, qlong n) {
    atom a;
    atom_setlong(&a, n);
    return answer_atoms(argc, argv, {a});
}

// The object the box stands for: the one it holds, or its own header when b_object is null.
// Getters that ask about class, file name, drop roles or outlets go through here, so they answer
// for the held object when there is one.
object *held(jbox *b) { return b->b_object ? b->b_object : &b->b_ob; }

/* Rectangles. The presentation rectangle reads as the patching one while
   the box is not in presentation, so callers need not ask which view the
   box shows in. */

template <bool P> symbol *rect_name() { return gensym(P ? "presentation_rect" : "patching_rect"); }

// The values a partial set starts from. Unlike shown(), this doesn't fall back to the patching
// rectangle, so a write to one view never mixes in numbers of the other.
template <bool P> double *stored(jbox *b) {
    return P ? b->b_presentation_rect : b->b_patching_rect;
}

// Only the presentation form depends on b_presentation; with P false the patching rectangle is the
// answer in either case. With the flag at 0 and a patching rectangle of 10 20 100 40,
// presentation_rect also reads 10 20 100 40.
template <bool P> const double *shown(jbox *b) {
    return P && b->b_presentation ? b->b_presentation_rect : b->b_patching_rect;
}

template <bool P> qerr get_rect(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_atoms(argc, argv, doubles(shown<P>(b), 4));
}

// The atoms given replace the values from `first` on; the rest stay.
template <bool P> qerr set_from(jbox *b, int first, int most, qlong argc, atom *argv) {
    double r[4];
    // Works on a copy, so that the field itself changes only through jbox_setrect, which gets all
    // four values in one call.
    std::memcpy(r, stored<P>(b), sizeof r);
    // Atoms beyond `most` are ignored, and fewer leave the later values as stored. With no atoms
    // at all the stored rectangle is handed to jbox_setrect again.
    for (qlong i = 0; i < argc && i < most; i++)
        r[first + i] = atom_getfloat(argv + i);
    jbox_setrect(b, rect_name<P>(), r[0], r[1], r[2], r[3]);
    return QERR_NONE;
}

// Fewer than four atoms are accepted: two move the box and keep its size.
template <bool P> qerr set_rect(jbox *b, object *, qlong argc, atom *argv) {
    return set_from<P>(b, 0, 4, argc, argv);
}

template <bool P> qerr get_position(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_atoms(argc, argv, doubles(shown<P>(b), 2));
}

template <bool P> qerr set_position(jbox *b, object *, qlong argc, atom *argv) {
    return set_from<P>(b, 0, 2, argc, argv);
}

// Width and height are the third and fourth values of the rectangle, hence the + 2.
template <bool P> qerr get_size(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_atoms(argc, argv, doubles(shown<P>(b) + 2, 2));
}

// Exactly a width and a height, or nothing changes.
template <bool P> qerr set_size(jbox *b, object *, qlong argc, atom *argv) {
    // Stricter than set_rect and set_position, which take a short list: a lone width is refused
    // here. set_size_both relies on this refusal to stop before the patching size.
    if (argc != 2 || !argv)
        return QERR_GENERIC;
    return set_from<P>(b, 2, 2, argc, argv);
}

// The write-only pairs set the presentation value and then the patching
// one, each through the attribute so that both are announced.
qerr set_both(jbox *b, const char *presentation, const char *patching, qlong argc, atom *argv,
              bool only_after_success) {
    // Setting by name runs the whole attribute path, including the setters above, instead of
    // writing the two rectangles directly.
    qerr err = object_attr_setvalueof(b, gensym(presentation), argc, argv);
    if (only_after_success && err != QERR_NONE)
        return err;
    qerr err2 = object_attr_setvalueof(b, gensym(patching), argc, argv);
    // The first error wins. Without only_after_success the patching value is set even when the
    // presentation one failed, and that earlier failure is still what the caller gets.
    return err != QERR_NONE ? err : err2;
}

qerr set_rect_both(jbox *b, object *, qlong argc, atom *argv) {
    return set_both(b, "presentation_rect", "patching_rect", argc, argv, false);
}

qerr set_position_both(jbox *b, object *, qlong argc, atom *argv) {
    // Cuts the list to two atoms before either attribute sees it, so a full rectangle given as a
    // position only moves the box.
    return set_both(b, "presentation_position", "patching_position", argc < 2 ? argc : 2, argv,
                    false);
}

qerr set_size_both(jbox *b, object *, qlong argc, atom *argv) {
    // The presentation size goes first and acts as the test: if it is refused, for example for
    // three atoms, the patching size stays as it was, and the two can't drift apart over a bad
    // list.
    return set_both(b, "presentation_size", "patching_size", argc, argv, true);
}

/* Links. */

qerr get_qorclass(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, object_classname(held(b)));
}

qerr get_object(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_obj(argc, argv, held(b));
}

qerr get_patcher(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_obj(argc, argv, b->b_patcher);
}

// Finds the box before or after this one in the patcher's own list, so the answer follows the
// order of p_boxes and not the place on screen.
qerr get_neighbour(jbox *b, bool next, qlong *argc, atom **argv) {
    jpatcher *p = qor::patcher_record(b->b_patcher);
    // Starts as null, so a box without a patcher, or a patcher without a list, answers with an
    // atom holding null.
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

qerr get_qorfilename(jbox *b, object *, qlong *argc, atom **argv) {
    // The class may be null; answer_sym then turns the missing name into the empty symbol.
    qorclass *c = object_class(held(b));
    return answer_sym(argc, argv, c ? c->c_filename : nullptr);
}

qerr get_description(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, jbox_getdescription(b));
}

/* Texts the box owns: a copy is kept, the former one freed. */

qerr store_text(char **field, symbol *s) {
    // Counts the closing zero as well: a text of three characters takes four bytes.
    size_t n = std::strlen(s->name) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<qlong>(n)));
    if (!copy)
        return QERR_OUTOFMEM;
    // The new text is complete before the old one is freed. When the allocation fails, the
    // function has already left and the field still points to its former text.
    std::memcpy(copy, s->name, n);
    sysmem_freeptr(*field);
    *field = copy;
    return QERR_NONE;
}

// The field holds plain characters, so each read makes a symbol of them; a box without a hint
// reads as the empty symbol.
qerr get_hint(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, gensym(b->b_hint ? b->b_hint : ""));
}

qerr set_hint(jbox *b, object *, qlong argc, atom *argv) {
    // Takes the symbol through atom_getsym and ignores further atoms, which is looser than
    // set_annotation. A change of the hint isn't told to the patcher from here.
    symbol *s = argc >= 1 && argv ? atom_getsym(argv) : nullptr;
    if (!s)
        return QERR_GENERIC;
    return store_text(&b->b_hint, s);
}

qerr get_annotation(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, gensym(b->b_annotation ? b->b_annotation : ""));
}

qerr set_annotation(jbox *b, object *, qlong argc, atom *argv) {
    // Needs exactly one atom, and it must be a symbol. The type is tested before w_sym is read,
    // because the atom's value is a union and a number there is no pointer.
    if (argc != 1 || !argv || argv->a_type != ATOM_SYM || !argv->a_w.w_sym)
        return QERR_GENERIC;
    qerr err = store_text(&b->b_annotation, argv->a_w.w_sym);
    // Told only once the text is stored, so a listener that reads the attribute back gets the new
    // one.
    if (err == QERR_NONE)
        qor::box_tell(b, "annotation");
    return err;
}

/* Font, text and colour. */

qerr get_fontname(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, b->b_fontname);
}

qerr set_fontname(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv->a_type != ATOM_SYM || !argv->a_w.w_sym)
        return QERR_GENERIC;
    // jbox_updatefont takes the whole font description. The other parts are passed as they stand,
    // so only the name changes; the symbol in second place says which attribute it was.
    jbox_updatefont(b, gensym("fontname"), argv->a_w.w_sym, b->b_fontface, b->b_textjustification,
                    b->b_fontsize);
    return QERR_NONE;
}

qerr get_fontface(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, b->b_fontface);
}

// Accepts the face as a number or by name. Unlike set_fontname, a missing atom or one of another
// type is passed over with QERR_NONE, so a caller can't tell from the result that nothing changed.
qerr set_fontface(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    char face = 0;
    if (argv->a_type == ATOM_LONG) {
        face = static_cast<char>(argv->a_w.w_long);
    } else if (argv->a_type == ATOM_SYM) {
        symbol *s = argv->a_w.w_sym;
        // Symbols are unique for their text, so comparing pointers is enough. "italic" gives 2 and
        // "bold_italic" 3, the sum of bold and italic; a name not listed gives 0, the regular
        // face.
        face = s == gensym("bold")          ? 1
               : s == gensym("italic")      ? 2
               : s == gensym("bold_italic") ? 3
                                            : 0;
    } else {
        return QERR_NONE;
    }
    jbox_updatefont(b, gensym("fontface"), b->b_fontname, face, b->b_textjustification,
                    b->b_fontsize);
    return QERR_NONE;
}

qerr get_fontsize(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_atoms(argc, argv, doubles(&b->b_fontsize, 1));
}

qerr set_fontsize(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // The size isn't written to b_fontsize here; jbox_setfontsize does the work, so its rules hold
    // for this attribute too.
    jbox_setfontsize(b, atom_getfloat(argv));
    return QERR_NONE;
}

// The text field keeps the text colour; a box without one has none.
qerr get_textcolor(jbox *b, object *, qlong *argc, atom **argv) {
    // No text field is no error for a reader: the answer is an empty list. The setter below does
    // refuse in that case, as it has nowhere to keep the colour.
    if (!b->b_textfield) {
        *argc = 0;
        return QERR_NONE;
    }
    return object_attr_getvalueof(b->b_textfield, gensym("textcolor"), argc, argv);
}

qerr set_textcolor(jbox *b, object *, qlong argc, atom *argv) {
    // All four channels are required, while set_color makes do with three. Atoms after the fourth
    // are cut off by the fixed count in the call below.
    if (argc < 4 || !argv || !b->b_textfield)
        return QERR_GENERIC;
    return object_attr_setvalueof(b->b_textfield, gensym("textcolor"), 4, argv);
}

// Separators and dollar arguments come out as the symbols of their text,
// so a reader sees the box text as it is written.
atom boxatom(const atom &a) {
    // Starts as a copy, so numbers, floats and plain symbols pass through unchanged.
    atom out = a;
    char text[64];
    switch (a.a_type) {
    case ATOM_SEMI:
        atom_setsym(&out, gensym(";"));
        break;
    case ATOM_COMMA:
        atom_setsym(&out, gensym(","));
        break;
    case ATOM_DOLLAR:
        // Argument 1 becomes the symbol "$1 ", with the space at its end. The buffer is ample: a
        // 64-bit number has at most 20 characters with its sign, to which come the dollar, the
        // space and the closing zero.
        std::snprintf(text, sizeof text, "$%ld ", long(a.a_w.w_long));
        atom_setsym(&out, gensym(text));
        break;
    case ATOM_DOLLSYM: {
        // The symbol holds what follows the dollar sign: "1foo" comes out as "$1foo", without the
        // space added above. The length is open, so a string is used and not the fixed buffer.
        std::string s = std::string("$") + (a.a_w.w_sym ? a.a_w.w_sym->name : "");
        atom_setsym(&out, gensym(s.c_str()));
        break;
    }
    default:
        break;
    }
    return out;
}

qerr get_boxatoms(jbox *b, object *, qlong *argc, atom **argv) {
    // A box without stored text answers with an empty list, not with an error.
    if (!b->b_boxatoms) {
        *argc = 0;
        return QERR_NONE;
    }
    std::vector<atom> v;
    // Converts into a list of its own; the atoms kept in the box stay as they are and keep their
    // separator types.
    for (qlong i = 0; i < b->b_boxatoms->a_argc; i++)
        v.push_back(boxatom(b->b_boxatoms->a_argv[i]));
    return answer_atoms(argc, argv, v);
}

qerr get_textjustification(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, b->b_textjustification);
}

qerr set_textjustification(jbox *b, object *, qlong argc, atom *argv) {
    // Only a whole number is taken. A float or a symbol is refused, where set_fontface would pass
    // over a float and read a symbol as a name.
    if (argc < 1 || !argv || argv->a_type != ATOM_LONG)
        return QERR_GENERIC;
    jbox_settextjustification(b, char(argv->a_w.w_long));
    return QERR_NONE;
}

// One number picks a palette entry counted from 0 (others: entry 0);
// three or four give the channels, alpha 1 when absent.
qerr set_color(jbox *b, object *, qlong argc, atom *argv) {
    jrgba c;
    if (argc == 1 && argv) {
        qlong n = atom_getlong(argv);
        // The palette function counts from 1, so the number is shifted: 0 asks for entry 1 and 15
        // for entry 16. Both -1 and 16 lie outside the range and also ask for entry 1.
        set_jrgba_from_boxcolor_index(n >= 0 && n <= 15 ? n + 1 : 1, &c);
    } else if (argc >= 3 && argv) {
        // Channels are taken as given, without limiting them here. Two atoms match neither form
        // and are refused below, before any channel is written.
        c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
             argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    } else {
        return QERR_GENERIC;
    }
    b->b_color[0] = c.red;
    b->b_color[1] = c.green;
    b->b_color[2] = c.blue;
    b->b_color[3] = c.alpha;
    // All four channels are in place before the change is told and the redraw asked for, so
    // neither can meet a half-changed colour.
    qor::box_tell(b, "color");
    jbox_redraw(b);
    return QERR_NONE;
}

qerr get_color(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_atoms(argc, argv, doubles(b->b_color, 4));
}

/* Names. */

qerr get_varname(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, b->b_varname);
}

qerr set_varname(jbox *b, object *, qlong argc, atom *argv) {
    // A missing atom or one that isn't a symbol doesn't fail: it passes the empty symbol to
    // jbox_setname, which is how a set without a value takes the name away.
    jbox_setname(b, argc >= 1 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : gensym(""));
    return QERR_NONE;
}

qerr get_id(jbox *b, object *, qlong *argc, atom **argv) { return answer_sym(argc, argv, b->b_id); }

qerr get_prototypename(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, b->b_prototypename);
}

qerr set_prototypename(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv->a_type != ATOM_SYM || !argv->a_w.w_sym)
        return QERR_GENERIC;
    // Stored directly and not announced. The field keeps the symbol itself, not a copy of its
    // text, so there is nothing to free.
    b->b_prototypename = argv->a_w.w_sym;
    return QERR_NONE;
}

/* Flags. */

template <size_t Offset> qerr get_flag(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, *(reinterpret_cast<char *>(b) + Offset));
}

// Any number other than 0 is stored as 1, so 5 reads back as 1. Nobody is told; setters whose
// change must be announced go through set_told or call box_tell themselves.
template <size_t Offset> qerr store_flag(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    *(reinterpret_cast<char *>(b) + Offset) = atom_getlong(argv) ? 1 : 0;
    return QERR_NONE;
}

qerr set_hidden(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    b->b_hidden = atom_getlong(argv) ? 1 : 0;
    qor::box_tell(b, "hidden");
    return QERR_NONE;
}

// Stores first and tells only on success, so a refused set makes no noise. `change` is the name
// handed to box_tell and must match the attribute whose offset is given.
template <size_t Offset> qerr set_told(jbox *b, const char *change, qlong argc, atom *argv) {
    // store_flag doesn't use its object argument, so null will do.
    qerr err = store_flag<Offset>(b, nullptr, argc, argv);
    if (err == QERR_NONE)
        qor::box_tell(b, change);
    return err;
}

qerr set_opaque(jbox *b, object *, qlong argc, atom *argv) {
    return set_told<offsetof(jbox, b_opaque)>(b, "opaque", argc, argv);
}

qerr set_useimagebuffer(jbox *b, object *, qlong argc, atom *argv) {
    return set_told<offsetof(jbox, b_useimagebuffer)>(b, "useimagebuffer", argc, argv);
}

qerr set_background(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // The result of jbox_setbackground is passed on, so that call can refuse the change; the two
    // setters below answer QERR_NONE once they have a value.
    return jbox_setbackground(b, atom_getlong(argv) ? 1 : 0);
}

qerr set_ignoreclick(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    jbox_setignoreclick(b, atom_getlong(argv) ? 1 : 0);
    return QERR_NONE;
}

qerr set_presentation(jbox *b, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    // b_presentation also decides what the presentation rectangle getters answer, through shown();
    // after this set they may read a different rectangle though no rectangle was set.
    jbox_setpresentation(b, atom_getlong(argv) ? 1 : 0);
    return QERR_NONE;
}

qerr get_textfield(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_obj(argc, argv, b->b_textfield);
}

/* What the held object has to say. */

// In a locked view the held object's locked role; otherwise "box" and
// its unlocked roles.
qerr get_droprole(jbox *b, object *, qlong *argc, atom **argv) {
    // The view a drop is over, if one is noted, comes before the patcher. With neither, the box
    // counts as unlocked.
    object *where = b->b_dropview ? b->b_dropview : b->b_patcher;
    const bool locked = where && object_attr_getlong(where, gensym("locked"));
    std::vector<atom> v;
    // A count of 0 and a null pointer ask the attribute to supply the array. They also mean that a
    // call which sets nothing adds no roles.
    qlong n = 0;
    atom *roles = nullptr;
    object_attr_getvalueof(held(b), gensym(locked ? "droprole_locked" : "droprole_unlocked"), &n,
                           &roles);
    if (!locked) {
        atom box;
        atom_setsym(&box, gensym("box"));
        // "box" goes in first, ahead of the object's own roles: unlocked roles a and b are
        // answered as box a b, locked ones just as a b.
        v.push_back(box);
    }
    for (qlong i = 0; i < n; i++)
        v.push_back(roles[i]);
    // The array came from the attribute call and is ours to free. Its atoms were copied into v
    // before this, so the answer doesn't depend on it.
    sysmem_freeptr(roles);
    return answer_atoms(argc, argv, v);
}

qerr get_numinlets(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, jbox_numinlets(&b->b_ob));
}

qerr get_numoutlets(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_long(argc, argv, jbox_numoutlets(&b->b_ob));
}

qerr get_outlettype(jbox *b, object *, qlong *argc, atom **argv) {
    std::vector<atom> v;
    // The count is asked of the box, while the outlets themselves are taken from the held object.
    const qlong n = jbox_numoutlets(&b->b_ob);
    for (qlong i = 0; i < n; i++) {
        auto *o = static_cast<struct outlet *>(outlet_nth(held(b), i));
        atom a;
        // An outlet that is missing or has no type still adds an empty symbol. Places in the
        // answer therefore match outlet numbers: if the second of three has no type, the third is
        // still at index 2.
        atom_setsym(&a, o && o->o_type ? o->o_type : gensym(""));
        v.push_back(a);
    }
    return answer_atoms(argc, argv, v);
}

qerr get_jspainterfile(jbox *b, object *, qlong *argc, atom **argv) {
    return answer_sym(argc, argv, qor::box_jspainterfile(b));
}

qerr set_jspainterfile(jbox *b, object *, qlong argc, atom *argv) {
    // A set without atoms passes the empty symbol on, so it replaces the file name instead of
    // being refused.
    qor::box_setjspainterfile(b, argc >= 1 && argv ? atom_getsym(argv) : gensym(""));
    return QERR_NONE;
}

// Read-only fields take a set from code and keep their value.
qerr set_nothing(jbox *, object *, qlong, atom *) { return QERR_NONE; }

// A null getter means the attribute can't be read, as for rect, position and size. A null setter
// is replaced by set_nothing in box_attribute_new.
struct Pair {
    Getter get;
    Setter set;
};

#define FLAG(field)                                                                                \
    { get_flag<offsetof(jbox, field)>, store_flag<offsetof(jbox, field)> }

// Maps each accessor to its functions. A new attribute needs an enumerator, a case here and a row
// in the attribute table. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a forgotten case; such an accessor would get a null getter and a
// setter that does nothing.
Pair pair_of(qor::BoxAccessor a) {
    using A = qor::BoxAccessor;
    switch (a) {
    case A::rect:
        return {nullptr, set_rect_both};
    case A::presentation_rect:
        return {get_rect<true>, set_rect<true>};
    case A::patching_rect:
        return {get_rect<false>, set_rect<false>};
    case A::position:
        return {nullptr, set_position_both};
    case A::presentation_position:
        return {get_position<true>, set_position<true>};
    case A::patching_position:
        return {get_position<false>, set_position<false>};
    case A::size:
        return {nullptr, set_size_both};
    case A::presentation_size:
        return {get_size<true>, set_size<true>};
    case A::patching_size:
        return {get_size<false>, set_size<false>};
    case A::qorclass:
        return {get_qorclass, nullptr};
    case A::object:
        return {get_object, nullptr};
    case A::patcher:
        return {get_patcher, nullptr};
    case A::hidden:
        return {get_flag<offsetof(jbox, b_hidden)>, set_hidden};
    case A::fontname:
        return {get_fontname, set_fontname};
    case A::fontface:
        return {get_fontface, set_fontface};
    case A::fontsize:
        return {get_fontsize, set_fontsize};
    case A::textcolor:
        return {get_textcolor, set_textcolor};
    case A::boxatoms:
        return {get_boxatoms, nullptr};
    case A::textjustification:
        return {get_textjustification, set_textjustification};
    case A::hint:
        return {get_hint, set_hint};
    case A::color:
        return {get_color, set_color};
    case A::nextobject:
        return {get_nextobject, nullptr};
    case A::prevobject:
        return {get_prevobject, nullptr};
    case A::varname:
        return {get_varname, set_varname};
    case A::id:
        return {get_id, nullptr};
    case A::canhilite:
        // The flag has a working setter here, but the access flags have the last word: with
        // ATTR_FLAG_NOSET, box_attribute_new puts set_nothing in its place.
        return FLAG(b_canhilite);
    case A::background:
        return {get_flag<offsetof(jbox, b_background)>, set_background};
    case A::ignoreclick:
        return {get_flag<offsetof(jbox, b_ignoreclick)>, set_ignoreclick};
    case A::qorfilename:
        return {get_qorfilename, nullptr};
    case A::description:
        return {get_description, nullptr};
    case A::drawfirstin:
        return FLAG(b_drawfirstin);
    case A::growy:
        return FLAG(b_growy);
    case A::growboth:
        return FLAG(b_growboth);
    case A::nogrow:
        return FLAG(b_nogrow);
    case A::drawinlast:
        return FLAG(b_drawinlast);
    case A::mousedragdelta:
        return FLAG(b_mousedragdelta);
    case A::textfield:
        return {get_textfield, nullptr};
    case A::opaque:
        return {get_flag<offsetof(jbox, b_opaque)>, set_opaque};
    case A::editactive:
        return FLAG(b_editactive);
    case A::useimagebuffer:
        return {get_flag<offsetof(jbox, b_useimagebuffer)>, set_useimagebuffer};
    case A::paintoverchildren:
        return FLAG(b_paintoverchildren);
    case A::prototypename:
        return {get_prototypename, set_prototypename};
    case A::presentation:
        return {get_flag<offsetof(jbox, b_presentation)>, set_presentation};
    case A::droprole:
        return {get_droprole, nullptr};
    case A::annotation:
        return {get_annotation, set_annotation};
    case A::numinlets:
        return {get_numinlets, nullptr};
    case A::numoutlets:
        return {get_numoutlets, nullptr};
    case A::outlettype:
        return {get_outlettype, nullptr};
    case A::jspainterfile:
        return {get_jspainterfile, set_jspainterfile};
    }
    return {nullptr, nullptr};
}

#undef FLAG

} // namespace

namespace qor {

object *box_attribute_new(symbol *name, symbol *type, qlong flags, BoxAccessor accessor) {
    Pair p = pair_of(accessor);
    // The & is evaluated before the ||. Either reason is enough: access that forbids setting, or a
    // pair without a setter. The attribute thus has a setter to call in every case.
    if (flags & ATTR_FLAG_NOSET || !p.set)
        p.set = set_nothing;
    // The getter may stay null, unlike the setter; as_method is applied only when there is one.
    return attribute_new(name, type, flags, p.get ? qor::as_method(p.get) : nullptr,
                         qor::as_method(p.set));
}

} // namespace qor

extern "C" {

// The pointer is taken to be a jbox without any check, so only boxes may be passed; null gives
// null.
object *jbox_getobject(object *box) { return box ? held(reinterpret_cast<jbox *>(box)) : nullptr; }

char jbox_get_bogus(object *box) { return box ? reinterpret_cast<jbox *>(box)->b_bogus : 0; }

void jbox_setignoreclick(jbox *b, char flag) {
    if (!b)
        return;
    // The former value has to be read before the store, or a change from 1 to 0 would look the
    // same as 0 to 0 below.
    const char old = b->b_ignoreclick;
    b->b_ignoreclick = flag ? 1 : 0;
    // Told on each call, even when the value stays the same.
    qor::box_tell(b, "ignoreclick");
    // Going from 0 to 1 disables the annotation and from 1 to 0 enables it again. From 0 to 0 it
    // is left alone, so a box that wasn't ignoring clicks doesn't have its annotation setting
    // written.
    if (b->b_ignoreclick || old)
        object_attr_setdisabled(b, gensym("annotation"), b->b_ignoreclick);
}

} // extern "C"
