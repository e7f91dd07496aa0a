/*
** patcherview/view/patcherview_least.cpp
** What a view answers in its least form until the canvas layers come:
** it keeps the box groups the editing controller changes, passes the
** edit-box requests to its canvas, and keeps what its patcher's window
** requests (progress, the area to show) leave behind.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"

#include "boxes/groups/jboxgroup.h"
#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/windows/patcher_windows.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// ---- the edit box: the canvas edits, the view names the box ----

// The view keeps what it was last asked, so the requests can be followed
// even for a box without a component.
void *begineditbox(patcherview *x, symbol *, qlong argc, atom *argv) {
    object *box = argc > 0 && argv && x->v_patcher ? jpatcher_boxfromatom(x->v_patcher, argv) : nullptr;
    if (!box)
        return nullptr;
    x->v_editbox = box;
    if (x->v_component)
        x->v_component->beginEditBox(box, nullptr);
    return nullptr;
}

void *endeditbox(patcherview *x, symbol *, qlong, atom *) {
    BoxComponent *ended = x->v_component ? x->v_component->endEditBox() : nullptr;
    return ended ? ended->getBox() : nullptr;
}

void *seteditboxhighlightedregion(patcherview *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv)
        return nullptr;
    x->v_highlight[0] = atom_getlong(argv);
    x->v_highlight[1] = atom_getlong(argv + 1);
    if (x->v_component)
        x->v_component->setEditBoxHighlightedRegion(int(x->v_highlight[0]), int(x->v_highlight[1]));
    return nullptr;
}

void *seteditboxcaretposition(patcherview *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return nullptr;
    if (x->v_component)
        x->v_component->setEditBoxCaretPosition(int(atom_getlong(argv)));
    return nullptr;
}

// A dropped object name is typed into its new box.
void *insertboxtext(patcherview *x, object *box, char *text) {
    if (box && x->v_component)
        x->v_component->beginEditBox(box, text);
    return nullptr;
}

void *as_result(qerr err) { return reinterpret_cast<void *>(qlong(err)); }

// A group needs two boxes, none of them in a group already: no box
// belongs to two groups.
void *creategroup(patcherview *x, qlong count, atom *atoms) {
    qlong boxes = 0;
    for (qlong i = 0; atoms && i < count; i++)
        if (auto *box = static_cast<object *>(atom_getobj(atoms + i))) {
            if (jboxgroup_boxisgrouped(box))
                return as_result(-1);
            boxes++;
        }
    if (boxes < 2)
        return as_result(-1);
    return as_result(patcherview_creategroup_withboxes(&x->v_ob, count, atoms));
}

void *removefromgroup(patcherview *x, qlong count, atom *atoms, qlong *outc, atom **outv) {
    return as_result(patcherview_removefromgroup_withboxes(&x->v_ob, count, atoms, outc, outv));
}

void *appendtogroup(patcherview *x, qlong count, atom *atoms, qlong *outc, atom **outv) {
    return as_result(patcherview_appendtogroup_withboxes(&x->v_ob, count, atoms, outc, outv));
}

void *freegroup(patcherview *x, qlong count, atom *atoms) {
    return as_result(patcherview_freegroup_withboxes(&x->v_ob, count, atoms));
}


qerr get_nextview(patcherview *x, object *, qlong *argc, atom **argv) {
    auto nth = [x](qlong i) {
        return static_cast<object *>(
            object_method(x->v_patcher, gensym("getnthview"), reinterpret_cast<void *>(i)));
    };
    qlong i = 0;
    while (x->v_patcher && nth(i) && nth(i) != &x->v_ob)
        i++;
    object *next = x->v_patcher && nth(i) ? nth(i + 1) : nullptr;
    return qor::attr_answer_obj(argc, argv, next);
}

void add_selection(qorclass *c) {
    class_addmethod(c, qor::as_method(begineditbox), "begineditbox", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(endeditbox), "endeditbox", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(seteditboxhighlightedregion), "seteditboxhighlightedregion",
                    ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(seteditboxcaretposition), "seteditboxcaretposition",
                    ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(insertboxtext), "insertboxtext", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(creategroup), "creategroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(removefromgroup), "removefromgroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(appendtogroup), "appendtogroup_withboxes", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(freegroup), "freegroup_withboxes", ATOM_CANT, 0);
}

void add_requests(qorclass *c) {
    auto cant = [c](auto *fn, const char *name) {
        class_addmethod(c, qor::as_method(fn), name, ATOM_CANT, 0);
    };
    class_addattr(c, attribute_new(gensym("nextview"), gensym("object"), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                   qor::as_method(get_nextview), nullptr));
}

} // namespace

namespace qor {

void patcherview_least_initclass(qorclass *c) {
    add_selection(c);
    add_requests(c);
}

bool patcherview_least_alloc(patcherview *x) {
    x->v_tinged = new (std::nothrow) std::vector<object *>;
    x->v_progress = new (std::nothrow) std::vector<object *>;
    return x->v_tinged && x->v_progress;
}

void patcherview_least_free(patcherview *x) {
    delete x->v_tinged;
    delete x->v_progress;
    x->v_tinged = x->v_progress = nullptr;
}

} // namespace qor
