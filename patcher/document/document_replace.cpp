/*
** patcher/document/document_replace.cpp
** "replace": a box exchanged for the one a patcher dictionary describes,
** keeping the old box's id, scripting name, place in both views and
** drawing order, and its patch lines, by pasting the replacement with
** the old lines.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/document/document_internal.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <vector>

using namespace qor;

namespace {

// Swaps boxes by editing the replacement's dictionary until it describes the old box's place, then
// removing the old box and pasting. jpatcher_replace checks the message and picks the targets,
// replace_one does one exchange, and small helpers read and rewrite rectangles and attributes. One
// patcher dictionary and its first box serve every target in turn and are changed in place, so
// keys are deleted before they are written anew. What is wanted from the old box has to be read
// before jpatcher_remove, and its saved lines find the new box by the old id.
symbol *sym(const char *text) { return gensym(text); }

// Left, top, width and height. A width or height of 0 means "no size" to place().
struct Rect {
    double v[4] = {0, 0, 0, 0};
};

Rect rect_of(object *box, const char *attr) {
    Rect r;
    object_attr_getdouble_array(box, sym(attr), 4, r.v);
    return r;
}

// Values that are missing stay 0, so a two-element array gives an origin without a size.
Rect rect_in(dictionary *d, const char *key) {
    Rect r;
    qlong n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, sym(key), &n, &v) == QERR_NONE)
        for (qlong i = 0; i < 4 && i < n; i++)
            r.v[i] = atom_getfloat(v + i);
    return r;
}

// n must not exceed 4, the size of the local array.
void put(dictionary *d, const char *key, qlong n, const double *values) {
    atom a[4];
    for (qlong i = 0; i < n; i++)
        atom_setfloat(a + i, values[i]);
    dictionary_deleteentry(d, sym(key));
    dictionary_appendatoms(d, sym(key), n, a);
}

// The old box's place: the replacement's own size at the old origin, or
// only the origin when the replacement has no size.
void place(dictionary *d, const char *rectkey, const char *positionkey, const Rect &old,
           double width, double height) {
    // An old box at 40 60 and a replacement 80 wide and 30 high give the rectangle 40 60 80 30. If
    // either width or height is 0, just 40 60 is written, under the position key.
    if (width != 0 && height != 0) {
        double r[4] = {old.v[0], old.v[1], width, height};
        put(d, rectkey, 4, r);
    } else {
        put(d, positionkey, 2, old.v);
    }
}

void keep_annotations(dictionary *d, object *old) {
    for (const char *key : {"annotation", "hint"}) {
        // The attribute is looked up first, as a box may not have it. Empty texts are skipped, so
        // the replacement's own text survives.
        symbol *s = object_attr_get(old, sym(key)) ? object_attr_getsym(old, sym(key)) : nullptr;
        if (s && s->name[0]) {
            dictionary_deleteentry(d, sym(key));
            dictionary_appendsym(d, sym(key), s);
        }
    }
    // Unlike the texts, these are copied even when 0: an old box that was not hidden clears a
    // "hidden" the replacement brought.
    for (const char *key : {"background", "hidden", "ignoreclick"})
        if (object_attr_get(old, sym(key))) {
            dictionary_deleteentry(d, sym(key));
            dictionary_appendlong(d, sym(key), object_attr_getlong(old, sym(key)));
        }
}

// The box drawn after this one (the next older box), or null.
object *box_after(jpatcher *x, object *box) {
    // Has to run while the box is still in the list. Null means the box is last or not there, and
    // replace_one then writes "orderfront".
    for (linklist_element *e = x->p_boxes ? x->p_boxes->l_head : nullptr; e; e = e->next)
        if (e->item == box)
            return e->next ? static_cast<object *>(e->next->item) : nullptr;
    return nullptr;
}

void replace_one(jpatcher *x, dictionary *patcherdict, dictionary *boxdict, object *old,
                 bool keep) {
    object *p = &x->p_ob;
    atom self;
    atom_setobj(&self, old);
    qlong nlines = 0, ndicts = 0;
    atom *lines = nullptr, *dicts = nullptr;
    // The lines are turned into dictionaries now, before the old box they join is removed. With no
    // lines, dicts stays null and ndicts 0.
    jpatcher_getsemiconnectedlines(p, 1, &self, &nlines, &lines);
    if (nlines > 0)
        jpatcher_linestodictionaries(p, nlines, lines, &ndicts, &dicts);
    if (lines)
        sysmem_freeptr(lines);
    const Rect patching = rect_of(old, "patching_rect");
    const Rect presentation = rect_of(old, "presentation_rect");
    const bool shown = object_attr_getlong(old, sym("presentation")) != 0;
    object *after = box_after(x, old);
    symbol *id = object_attr_getsym(old, sym("id"));
    symbol *varname = object_attr_getsym(old, sym("varname"));
    // The replacement takes over the old id so that the saved lines, which name their ends by id,
    // still match.
    dictionary_deleteentry(boxdict, sym("id"));
    dictionary_appendsym(boxdict, sym("id"), id);
    if (varname && varname->name[0]) {
        dictionary_deleteentry(boxdict, sym("varname"));
        dictionary_appendsym(boxdict, sym("varname"), varname);
    }
    if (keep)
        keep_annotations(boxdict, old);
    // Read before place() overwrites the key, as this size is also the fallback for the
    // presentation rectangle.
    const Rect own = rect_in(boxdict, "patching_rect");
    place(boxdict, "patching_rect", "patching_position", patching, own.v[2], own.v[3]);
    if (shown) {
        Rect size = rect_in(boxdict, "presentation_rect");
        // A presentation size needs both values, otherwise the patching size is used: 0 by 0 here
        // with 80 by 30 there gives 80 by 30.
        if (size.v[2] == 0 || size.v[3] == 0)
            size = own;
        place(boxdict, "presentation_rect", "presentation_position", presentation, size.v[2],
              size.v[3]);
        dictionary_deleteentry(boxdict, sym("presentation"));
        dictionary_appendlong(boxdict, sym("presentation"), 1);
    } else {
        // An old box outside the presentation keeps the new one out as well, whatever the
        // replacement's dictionary said.
        dictionary_deleteentry(boxdict, sym("presentation"));
        dictionary_deleteentry(boxdict, sym("presentation_rect"));
    }
    // Both keys go, since an order from the replacement's own document or from the previous target
    // would name the wrong neighbour.
    dictionary_deleteentry(boxdict, sym("orderbefore"));
    dictionary_deleteentry(boxdict, sym("orderfront"));
    if (symbol *next = after ? object_attr_getsym(after, sym("id")) : nullptr)
        dictionary_appendsym(boxdict, sym("orderbefore"), next);
    else
        dictionary_appendlong(boxdict, sym("orderfront"), 1);
    // Comes before the paste so that the old id is free for the new box. From here on old must not
    // be used.
    jpatcher_remove(p, sym("remove"), 1, &self);
    // Lines that came with the replacement are dropped; the paste makes only those of the old box.
    dictionary_deleteentry(patcherdict, sym("lines"));
    // The array holds its own copy of the atoms, so the buffer can be freed at once.
    atomarray *array = atomarray_new(ndicts, dicts);
    if (dicts)
        sysmem_freeptr(dicts);
    if (array) {
        // The array now owns the line dictionaries, and deleting "lines" after the paste lets go
        // of them together.
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
        dictionary_appendatomarray(patcherdict, sym("lines"), &array->a_ob);
    }
    // Pastes everything in "boxes", though only the first box was fitted to the old one's place.
    jpatcher_pastefromdictionary(p, patcherdict);
    dictionary_deleteentry(patcherdict, sym("lines"));
}

} // namespace

extern "C" {

// Expects the replacement dictionary, an optional number that says whether to keep annotations and
// flags, and then the boxes to replace. Finding no target is not an error.
qerr jpatcher_replace(object *p, symbol *, qlong argc, atom *argv) {
    jpatcher *x = patcher_record(p);
    if (!x || argc < 1 || !argv || argv[0].a_type != ATOM_OBJ || !argv[0].a_w.w_obj ||
        object_classname(argv[0].a_w.w_obj) != sym("dictionary"))
        return QERR_GENERIC;
    auto *d = reinterpret_cast<dictionary *>(argv[0].a_w.w_obj);
    object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &inner) == QERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    qlong n = 0;
    atom *boxes = nullptr;
    qerr r = dictionary_getatoms(d, sym("boxes"), &n, &boxes);
    if (r != QERR_NONE || n < 1)
        return r != QERR_NONE ? r : qerr(QERR_GENERIC);
    object *boxdict = nullptr;
    auto *first = static_cast<dictionary *>(atom_getobj(boxes));
    if (!first || (r = dictionary_getdictionary(first, sym("box"), &boxdict)) != QERR_NONE ||
        !boxdict)
        return r != QERR_NONE ? r : qerr(QERR_GENERIC);
    qlong next = 1;
    bool keep = false;
    // A number in second place is taken as the keep flag, not as a box: with 1 foo bar after the
    // dictionary, keep is true and the targets start at foo. Without a number they start at index
    // 1.
    if (argc > 1 && (argv[1].a_type == ATOM_LONG || argv[1].a_type == ATOM_FLOAT)) {
        keep = atom_getlong(argv + 1) != 0;
        next = 2;
    }
    // Every target is found before any is replaced: a replaced box is freed,
    // so a box named twice would be looked at after its end.
    std::vector<object *> targets;
    // Arguments that name no box are skipped silently.
    for (qlong i = next; i < argc; i++)
        if (object *old = jpatcher_boxfromatom(p, argv + i))
            if (std::find(targets.begin(), targets.end(), old) == targets.end())
                targets.push_back(old);
    // Membership is asked again for each target, as an earlier removal or paste may have changed
    // what the patcher holds.
    for (object *old : targets)
        if (qor::patcher_holdsbox(x, old))
            replace_one(x, d, reinterpret_cast<dictionary *>(boxdict), old, keep);
    return QERR_NONE;
}

void jpatcher_document_initclass(qorclass *c) {
    // The step through void (*)() lets one helper cast functions of differing signatures to
    // method.
    auto as_method = [](auto *fn) {
        return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
    };
    class_addmethod(c, as_method(jpatcher_replace), "replace", ATOM_GIMME, 0);
    class_addmethod(c, as_method(jpatcher_appendtodictionary), "appendtodictionary", ATOM_CANT,
                    0);
}

} // extern "C"
