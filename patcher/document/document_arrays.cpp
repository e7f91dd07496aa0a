/*
** patcher/document/document_arrays.cpp
** The "boxes" and "lines" arrays of a document, whole or only the marked
** items of a selection, oldest box first and newest line first.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/document/document_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// A box without a writer of its own still keeps its class, id and place.
dictionary *least_boxdictionary(object *box) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendattribute(d, sym("id"), sym("id"), box);
    dictionary_appendsym(d, sym("qorclass"), object_classname(box));
    dictionary_appendattribute(d, sym("patching_rect"), sym("patching_rect"), box);
    return d;
}

// {key: value} as a new dictionary owning value.
dictionary *wrapped(const char *key, dictionary *value) {
    // Takes over value whatever happens: it ends up inside the new dictionary or is freed here.
    // Callers can therefore nest the calls and never clean up. A null value gives null.
    dictionary *outer = value ? dictionary_new() : nullptr;
    if (!outer) {
        if (value)
            object_free(value);
        return nullptr;
    }
    dictionary_appenddictionary(outer, sym(key), &value->d_ob);
    return outer;
}

// Fills an array sized by the count taken first; more entries than that
// are reported and dropped.
class Filler {
public:
    // The capacity is a firm limit as well as the room reserved, so add never makes the vector
    // grow.
    explicit Filler(qlong capacity) : capacity_(capacity) { atoms_.reserve(size_t(capacity)); }
    // Takes ownership of the entry. A null one is skipped, so an item that could not be written
    // leaves no hole in the array. With a capacity of 2, a third entry is reported and freed.
    void add(dictionary *entry) {
        if (!entry)
            return;
        if (qlong(atoms_.size()) >= capacity_) {
            bug("jpatcher_appendobjtoatomarray: overflow");
            object_free(entry);
            return;
        }
        atom a;
        atom_setobj(&a, entry);
        atoms_.push_back(a);
    }
    // Has to end the life of each Filler, and only once: there is no destructor that frees the
    // entries, and a second call would give them two owners. With no entries it still adds an
    // empty array, so the key is present in the document.
    qerr append_to(dictionary *d, const char *key) {
        atomarray *array = atomarray_new(qlong(atoms_.size()), atoms_.data());
        if (!array) {
            // Until an array exists the entries have no other owner, so they are freed one by one.
            for (atom &a : atoms_)
                object_free(a.a_w.w_obj);
            return QERR_OUTOFMEM;
        }
        // From here on, freeing the array frees the dictionaries in it.
        atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
        return dictionary_appendatomarray(d, sym(key), &array->a_ob);
    }

private:
    qlong capacity_;
    std::vector<atom> atoms_;
};

// The hook answers a pointer to the line's mark. A missing hook or a null pointer counts as not
// marked.
bool line_marked(object *line) {
    uint8_t *mark = patchers_hooks().line_mark ? patchers_hooks().line_mark(line) : nullptr;
    return mark && *mark;
}

} // namespace

namespace qor {

dictionary *document_boxdictionary(object *box) {
    if (!object_getmethod(box, sym("appendtodictionary")))
        return least_boxdictionary(box);
    dictionary *d = dictionary_new();
    // Without memory null is answered, which wrapped and Filler::add both let through, so the box
    // is left out and the rest are still written.
    if (d)
        object_method(box, sym("appendtodictionary"), d);
    return d;
}

} // namespace qor

extern "C" {

qerr jpatcher_doappendboxestodictionary(object *p, dictionary *d, qlong markedonly) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_GENERIC;
    // The boxes are gathered first because the Filler needs their number before the first entry is
    // added.
    std::vector<object *> boxes;
    // Walks from the tail, where the oldest box sits, while the lines below are walked from the
    // head.
    for (linklist_element *e = x->p_boxes ? x->p_boxes->l_tail : nullptr; e; e = e->prev) {
        auto *box = static_cast<object *>(e->item);
        if (box && (!markedonly || jpatcher_box_checktemp(p, box)))
            boxes.push_back(box);
    }
    Filler array(qlong(boxes.size()));
    for (object *box : boxes)
        array.add(wrapped("box", document_boxdictionary(box)));
    return array.append_to(d, "boxes");
}

qerr jpatcher_doappendlinestodictionary(object *p, dictionary *d, qlong markedonly) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_GENERIC;
    // The lines are gathered as atoms so that they can be turned into dictionaries in a single
    // call.
    std::vector<atom> lines;
    for (linklist_element *e = x->p_lines ? x->p_lines->l_head : nullptr; e; e = e->next) {
        auto *line = static_cast<object *>(e->item);
        if (line && (!markedonly || line_marked(line))) {
            lines.emplace_back();
            atom_setobj(&lines.back(), line);
        }
    }
    Filler array(qlong(lines.size()));
    qlong count = 0;
    atom *made = nullptr;
    // With no line to write the conversion is skipped, yet append_to still adds an empty "lines"
    // array.
    if (!lines.empty() &&
        jpatcher_linestodictionaries(p, qlong(lines.size()), lines.data(), &count, &made) ==
            QERR_NONE)
        for (qlong i = 0; i < count; i++)
            array.add(static_cast<dictionary *>(atom_getobj(made + i)));
    // Frees only the block of atoms. The dictionaries they point to were handed to the Filler
    // above and must stay alive.
    if (made)
        sysmem_freeptr(made);
    return array.append_to(d, "lines");
}

qerr jpatcher_appendboxestodictionary(object *p, dictionary *d, qlong count, atom *boxes) {
    if (!patcher_record(p) || !d)
        return QERR_GENERIC;
    // The marks in use are set aside first, then cleared, so that only the given boxes are
    // written. The last two calls undo this in reverse, and the result is held in r so that a
    // failed write restores the marks too.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, count, boxes);
    qerr r = jpatcher_doappendboxestodictionary(p, d, 1);
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    return r;
}

qerr jpatcher_appendlinestodictionary(object *p, dictionary *d, qlong count, atom *lines) {
    jpatcher *x = patcher_record(p);
    if (!x || !d)
        return QERR_GENERIC;
    // Goes over every line of the patcher and not just the given ones, since a mark left by
    // earlier work would put a foreign line into the array.
    auto clear = [&] {
        for (linklist_element *e = x->p_lines ? x->p_lines->l_head : nullptr; e; e = e->next)
            if (e->item)
                jpatchline_cleartemp(static_cast<object *>(e->item));
    };
    clear();
    jpatcher_patchline_marktemp(p, count, lines);
    qerr r = jpatcher_doappendlinestodictionary(p, d, 1);
    // Line marks are not saved and restored as box marks are: after this call no line is marked,
    // whatever was marked before it.
    clear();
    return r;
}

} // extern "C"
