/*
** patcherview/view/patcherview_selection.cpp
** A view's selection as attributes and C helpers: what the canvas keeps,
** in object atoms, for the editing controller, box classes and the
** patcher's other views.
*/
#include "patcherview/view/patcherview_selection.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/view/patcherview_object.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// The cast is unchecked, so the view must really be a patcherview. A null view and a view without
// a canvas both come out as nullptr, which lets the C helpers below test one pointer for both
// cases.
PatcherComponent *canvas_of(object *view) {
    return view ? reinterpret_cast<patcherview *>(view)->v_component : nullptr;
}

symbol *sym(const char *s) { return gensym(s); }

// A canvas that refuses (mapping in progress) reports no selection.
qerr answer_selection(long result, qlong *argc) {
    // The count is overwritten because the callers have already copied back whatever the canvas
    // left in it. The result is still QERR_NONE, so get_fonttarget takes a refusal as an empty
    // selection and goes on to the patcher.
    if (result != 0)
        *argc = 0;
    return QERR_NONE;
}

// The owner's own "selectedboxes" stands for the view's when it has one.
qerr get_boxes(patcherview *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    // The owner is asked before the view's canvas is looked at, so a view with no canvas can still
    // answer through its owner.
    if (x->v_owner && object_attr_get(x->v_owner, sym("selectedboxes")))
        return object_attr_getvalueof(x->v_owner, sym("selectedboxes"), argc, argv);
    if (!x->v_component) {
        *argc = 0;
        return QERR_NONE;
    }
    // The canvas takes a long pointer while the attribute interface counts in qlong, so the count
    // passes through a local: the caller's value goes in and the canvas's comes back.
    long n = long(*argc);
    const long r = x->v_component->getSelectedBoxes(&n, argv, 0, 0);
    *argc = n;
    return answer_selection(r, argc);
}

// Writes go to the view's own canvas and do not consult the owner, so a later read through
// get_boxes may still give the owner's selection. Without a canvas the atoms are dropped and the
// call succeeds.
qerr set_boxes(patcherview *x, object *, qlong argc, atom *argv) {
    if (x->v_component)
        x->v_component->setSelectedBoxes(long(argc), argv);
    return QERR_NONE;
}

// Lines have no owner redirect: the view's own canvas is the sole source.
qerr get_lines(patcherview *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    if (!x->v_component) {
        *argc = 0;
        return QERR_NONE;
    }
    long n = long(*argc);
    const long r = x->v_component->getSelectedLines(&n, argv);
    *argc = n;
    return answer_selection(r, argc);
}

qerr set_lines(patcherview *x, object *, qlong argc, atom *argv) {
    if (x->v_component)
        x->v_component->setSelectedLines(long(argc), argv);
    return QERR_NONE;
}

// Null when there is no canvas or no box is being edited; fonttarget and editbox both rest on
// this.
object *edited_box(patcherview *x) {
    BoxComponent *c = x->v_component ? x->v_component->getCurrentEditBox() : nullptr;
    return c ? c->getBox() : nullptr;
}

// What a font change applies to: the box being typed into, else the
// selected boxes, else the patcher itself.
qerr get_fonttarget(patcherview *x, object *attr, qlong *argc, atom **argv) {
    if (object *box = edited_box(x))
        return qor::attr_answer_obj(argc, argv, box);
    const qerr err = get_boxes(x, attr, argc, argv);
    // The error test must come first: get_boxes fails on a null argc, so the count is read only
    // once it is known to exist. With two boxes selected the count is 2 and they are the answer;
    // with 0 the patcher is.
    if (err != QERR_NONE || *argc > 0)
        return err;
    return qor::attr_answer_obj(argc, argv, x->v_patcher);
}

qerr get_editbox(patcherview *x, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_BADARG;
    if (object *box = edited_box(x))
        return qor::attr_answer_obj(argc, argv, box);
    *argc = 0;
    return QERR_NONE;
}

void *select_view(patcherview *x) {
    // Counted even when there is no canvas to take the focus.
    x->v_selects++;
    if (x->v_component)
        x->v_component->grabKeyboardFocus();
    return nullptr;
}

void *hasfocus(patcherview *x) {
    juce::Component *focused = juce::Component::getCurrentlyFocusedComponent();
    PatcherComponent *c = x->v_component;
    // isParentOf is false for the component itself, so the canvas is compared separately; a
    // focused editor nested at any depth inside it counts too.
    const bool has = c && focused && (focused == c || c->isParentOf(focused));
    // The answer is an integer carried in the pointer, so callers must cast it back rather than
    // dereference it.
    return reinterpret_cast<void *>(qlong(has ? 1 : 0));
}

constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;

} // namespace

extern "C" {

long patcherview_isboxselected(object *view, object *box) {
    PatcherComponent *c = canvas_of(view);
    return c && box && c->isBoxSelected(box) ? 1 : 0;
}

void patcherview_addboxestoselection(object *view, long count, atom *atoms) {
    // A null array or a count of zero or less never reaches the canvas.
    if (PatcherComponent *c = canvas_of(view); c && atoms && count > 0)
        c->addBoxesToSelection(count, atoms);
}

void patcherview_addlinestoselection(object *view, long count, atom *atoms) {
    if (PatcherComponent *c = canvas_of(view); c && atoms && count > 0)
        c->addLinesToSelection(count, atoms);
}

void patcherview_deselectall(object *view) {
    if (PatcherComponent *c = canvas_of(view)) {
        c->deselectAll(PatcherComponent::BoxSelection);
        c->deselectAll(PatcherComponent::LineSelection);
    }
}

} // extern "C"

namespace qor {

void patcherview_selection_initclass(qorclass *c) {
    class_addattr(c, attribute_new(sym("selectedboxes"), sym("object"), 0, as_method(get_boxes),
                                   as_method(set_boxes)));
    class_addattr(c, attribute_new(sym("selectedlines"), sym("object"), 0, as_method(get_lines),
                                   as_method(set_lines)));
    // The null setter goes with kReadOnly: fonttarget and editbox are worked out at each read,
    // with nothing stored to set.
    class_addattr(c, attribute_new(sym("fonttarget"), sym("object"), kReadOnly,
                                   as_method(get_fonttarget), nullptr));
    class_addattr(c, attribute_new(sym("editbox"), sym("object"), kReadOnly, as_method(get_editbox),
                                   nullptr));
    class_addmethod(c, as_method(select_view), "select", ATOM_CANT, 0);
    class_addmethod(c, as_method(hasfocus), "hasfocus", ATOM_CANT, 0);
}

} // namespace qor
