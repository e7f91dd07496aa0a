/*
** patcher/windows/selection_tinges.cpp
** Selection tinges between the views of one patcher: boxes selected in
** the patching view are tinted in an unlocked presentation view and the
** other way round, held back while a view drags, kept while boxes move
** and faded when the move ends.
*/
#include "patcher/windows/patcher_windows.h"

#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

// Box selections in one view show up as tinges in the patcher's other unlocked views that are in
// the opposite presentation mode. Notices from the views enter through jpatcher_tinge_viewnotice,
// which calls jpatcher_checktinge without a list for a selection change and with one when boxes
// start to move. That list stays in p_extra->tinges until the move ends or the patcher is freed,
// and p_extra->dragging holds selection changes back between the two drag notices.
symbol *sym(const char *text) { return gensym(text); }

qlong flag(object *view, const char *name) { return object_attr_getlong(view, sym(name)); }

symbol *attribute_name(void *data) {
    auto *attr = static_cast<object *>(data);
    return attr ? static_cast<symbol *>(object_method(attr, sym("getname"))) : nullptr;
}

// The tinges fade before the list is freed, because the list holds the answers the views need
// back. The null pointer left behind makes a second call do nothing.
void drop_kept(jpatcher *x) {
    if (x->p_extra->tinges) {
        jpatcher_fadetinges(x->p_extra->tinges);
        object_free(x->p_extra->tinges);
        x->p_extra->tinges = nullptr;
    }
}

} // namespace

extern "C" {

linklist *jpatcher_checktinge(object *p, object *view, qlong, qlong viewindex, qlong wantlist) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !view)
        return nullptr;
    qlong presentation = flag(view, "presentation");
    std::vector<object *> others;
    std::vector<object *> views = qor::patcher_views(x);
    for (size_t i = 0; i < views.size(); i++)
        if (qlong(i) != viewindex && !flag(views[i], "locked") &&
            flag(views[i], "presentation") != presentation)
            others.push_back(views[i]);
    // Leaves before the selection is read, so no atoms are fetched when no view qualifies.
    if (others.empty())
        return nullptr;
    qlong count = 0;
    atom *boxes = nullptr;
    // An empty selection ends here as well, so the other views are never sent a tinge of zero
    // boxes.
    if (object_attr_getvalueof(view, sym("selectedboxes"), &count, &boxes) != QERR_NONE ||
        count <= 0) {
        sysmem_freeptr(boxes);
        return nullptr;
    }
    linklist *list = nullptr;
    // The list only refers to the views, so clearing or freeing it does not free them.
    if (wantlist && (list = linklist_new()) != nullptr)
        linklist_flags(list, LINKLIST_REFERENCE);
    for (object *other : others) {
        // (count, boxes, extra, scroll, animate, keep): kept only when
        // the caller fades the tinges later.
        void *answer = object_method(other, sym("tinge"), reinterpret_cast<void *>(count), boxes,
                                     nullptr, nullptr, nullptr, reinterpret_cast<void *>(wantlist));
        if (list) {
            // Entries go in as pairs, view then answer: two tinted views make four entries.
            // jpatcher_fadetinges steps by two and depends on this order.
            linklist_append(list, other);
            linklist_append(list, answer);
        }
    }
    sysmem_freeptr(boxes);
    return list;
}

void jpatcher_fadetinges(linklist *list) {
    if (!list)
        return;
    for (linklist_element *e = list->l_head; e && e->next; e = e->next->next)
        if (e->item)
            object_method(static_cast<object *>(e->item), sym("fadetinge"), e->next->item);
    linklist_clear(list);
}

void jpatcher_tinge_viewnotice(object *p, object *view, symbol *message, void *data) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !x->p_views || linklist_getsize(x->p_views) < 2)
        return;
    // The index is looked up afresh for each notice, and a view no longer in the list is ignored.
    qlong index = linklist_objptr2index(x->p_views, view);
    if (index < 0)
        return;
    qlong count = linklist_getsize(x->p_views);
    if (message == sym("attr_modified")) {
        if (!x->p_extra->dragging && attribute_name(data) == sym("selectedboxes"))
            jpatcher_checktinge(p, view, count, index, 0);
    } else if (message == sym("startdrag")) {
        x->p_extra->dragging = true;
    } else if (message == sym("enddrag")) {
        x->p_extra->dragging = false;
        // Makes up for the selection changes skipped during the drag: however many there were, the
        // views get one tinge with the final selection.
        jpatcher_checktinge(p, view, count, index, 0);
    } else if (message == sym("startmoveboxes")) {
        // A list left from a move that sent no end notice is faded and freed here, before its
        // pointer is overwritten.
        drop_kept(x);
        x->p_extra->tinges = jpatcher_checktinge(p, view, count, index, 1);
    } else if (message == sym("endmoveboxes")) {
        drop_kept(x);
    }
}

// Unlike drop_kept, this sends the views no "fadetinge" and only frees the list. It also accepts a
// patcher whose p_extra is null.
void jpatcher_tinge_free(object *p) {
    jpatcher *x = qor::patcher_record(p);
    if (x && x->p_extra && x->p_extra->tinges) {
        object_free(x->p_extra->tinges);
        x->p_extra->tinges = nullptr;
    }
}

} // extern "C"
