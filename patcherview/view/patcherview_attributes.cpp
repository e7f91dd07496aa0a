/*
** patcherview/view/patcherview_attributes.cpp
** The attributes a view keeps in its record, as registered: most store
** their value as given; those listed with a setter normalise the value
** or pass it on to what shows it. Setters refuse a call with no value.
*/
#include "patcherview/view/patcherview_object.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>

namespace {

symbol *sym(const char *name) { return gensym(name); }

// The common guard of the setters: both a positive count and an array are needed before the first
// atom is read.
bool has_value(qlong argc, atom *argv) { return argc > 0 && argv; }

qerr set_visible(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    // The flag is not written here. Showing and hiding are left to the view's own functions, and
    // any nonzero value counts as show.
    if (atom_getlong(argv))
        patcherview_dovisible(x, 1);
    else
        patcherview_invis(x);
    return QERR_NONE;
}

// Stores 0 or 1 into the flag at the given place of the record.
template <size_t Offset> qerr set_flag01(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    // Offset counts bytes from the start of the record, so it must name a char field. Testing
    // against zero first matters: a value of 256 cut down to a char would store 0, while here it
    // stores 1.
    reinterpret_cast<char *>(x)[Offset] = atom_getlong(argv) ? 1 : 0;
    return QERR_NONE;
}

qerr set_grid(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    // Normalised before the comparison, so setting 5 on a grid that is already 1 counts as no
    // change and causes no repaint.
    const char on = atom_getlong(argv) ? 1 : 0;
    const bool changed = on != x->v_grid;
    x->v_grid = on;
    // A canvas that is not shown paints afresh when it is.
    if (changed && x->v_component && x->v_component->isShowing())
        x->v_component->repaint();
    return QERR_NONE;
}

qerr set_presentation(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    patcherview_setpresentation(x, atom_getlong(argv));
    return QERR_NONE;
}

qerr set_owner(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    // An atom of any other type clears the owner, which is how a caller detaches it. After that,
    // commands go straight to the view's own table.
    x->v_owner = atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    return QERR_NONE;
}

// Each flag is set with the other unchanged.
template <size_t Offset> qerr set_scroll(patcherview *x, object *, qlong argc, atom *argv) {
    // Stricter than the other flag setters: a float or a symbol is refused, not converted.
    if (!has_value(argc, argv) || atom_gettype(argv) != ATOM_LONG)
        return QERR_GENERIC;
    const bool horizontal = Offset == offsetof(patcherview, v_enablehscroll);
    const qlong on = atom_getlong(argv) ? 1 : 0;
    // Both flags travel in one call, with the untouched one read back from the record. Setting
    // enablehscroll to 0 while the vertical flag is 1 passes 0 and 1.
    patcherview_setenablescrollbars(x, horizontal ? on : x->v_enablehscroll,
                                    horizontal ? x->v_enablevscroll : on);
    return QERR_NONE;
}

// The canvas shows the new lock at once: lines go under or over the
// boxes, background boxes take clicks or not.
qerr set_locked(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    const char on = atom_getlong(argv) ? 1 : 0;
    const bool changed = on != x->v_locked;
    // Stored before the canvas is told, so whatever the update reads from the record is already
    // the new lock. Setting the same lock again skips the update.
    x->v_locked = on;
    if (changed && x->v_component)
        x->v_component->updateVisibilityOfContent(false);
    return QERR_NONE;
}

qerr set_minimumviewspan(patcherview *x, object *, qlong argc, atom *argv) {
    // All four numbers are needed and fewer are refused whole, so the span is not left half
    // written. Atoms after the fourth are ignored.
    if (argc < 4 || !argv)
        return QERR_GENERIC;
    for (int i = 0; i < 4; i++)
        x->v_minimumviewspan[i] = atom_getfloat(argv + i);
    // Told once, after the loop, so the canvas does not see a mix of old and new numbers.
    if (x->v_component)
        x->v_component->patcherviewnotify_viewspan();
    return QERR_NONE;
}

// The box the browser explored before is drawn again without its mark.
qerr set_explorertarget(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv))
        return QERR_GENERIC;
    // Kept before the field is overwritten, because the old target is needed below for its redraw.
    object *before = x->v_explorertarget;
    x->v_explorertarget =
        atom_gettype(argv) == ATOM_OBJ ? static_cast<object *>(atom_getobj(argv)) : nullptr;
    // The old target may have been freed since it was set, hence the validity test before any
    // message lookup. Having a getrect method is what marks it as a box, which the cast to jbox
    // depends on. Setting the same target again redraws nothing.
    if (before && before != x->v_explorertarget && !object_isnogood(before) &&
        my_object_getmethod(before, sym("getrect")))
        jbox_redraw(reinterpret_cast<jbox *>(before));
    return QERR_NONE;
}

qerr get_zoom(patcherview *x, object *, qlong *argc, atom **argv) {
    // The canvas holds the zoom, so a view without one reports the neutral factor 1.0.
    return qor::attr_answer_float(argc, argv, x->v_component ? x->v_component->getZoomFactor() : 1.0);
}

qerr set_zoom(patcherview *x, object *, qlong argc, atom *argv) {
    if (!has_value(argc, argv) || !x->v_component)
        return QERR_GENERIC;
    // The canvas decides whether the factor is acceptable, and its refusal comes back to the
    // caller as an error.
    return x->v_component->setZoomFactor(atom_getfloat(argv)) ? QERR_NONE : QERR_GENERIC;
}

qerr get_viewownswindow(patcherview *x, object *, qlong *argc, atom **argv) {
    // Three things must hold: the owned field is exactly 1, a window is set, and that window is of
    // class jwind. The null test comes before the class name is asked.
    const bool owns = x->v_windowowned == 1 && x->v_window && object_classname(x->v_window) == sym("jwind");
    return qor::attr_answer_long(argc, argv, owns ? 1 : 0);
}

qerr get_topview(patcherview *x, object *, qlong *argc, atom **argv) {
    // For a nested canvas this is the view of the outermost one, found through the components and
    // not through the patchers. Without a canvas the answer is null.
    object *top = x->v_component ? x->v_component->getTopLevelPatcherComponent()->getPatcherView()
                                 : nullptr;
    return qor::attr_answer_obj(argc, argv, top);
}

qerr get_patcherframe(patcherview *x, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_obj(argc, argv, reinterpret_cast<object *>(qor::patcherview_getframe(x)));
}

// One row of the table below. The type string has to agree with the field at the offset, because a
// row with a null setter has its value stored straight into the record by that description.
struct Stored {
    const char *name;
    const char *type;
    size_t offset;
    qlong flags;
    method setter;
};

// Both no-set flags together: such an attribute can be read by name, but its value is changed by
// the view's own code and not through the attribute.
constexpr qlong HIDDEN = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;

#define AT(f) offsetof(patcherview, f)
// Makes a separate setter for each field. The offset is a template argument because a setter
// receives the view and the value but nothing that says which field it serves.
#define FLAG01(f) qor::as_method(set_flag01<offsetof(patcherview, f)>)

// Two names may share one field: enablehscroll and hashorizscroll have the same offset and setter,
// as do enablevscroll and hasvertscroll, so a change through one name is seen through the other. A
// new field needs a row here to be reachable as an attribute.
const Stored k_stored[] = {
    {"visible", "char", AT(v_visible), 0, qor::as_method(set_visible)},
    {"locked", "char", AT(v_locked), 0, qor::as_method(set_locked)},
    {"autolockunselected", "char", AT(v_autolockunselected), 0, nullptr},
    {"operateselected", "char", AT(v_operateselected), 0, nullptr},
    {"unlockedinteraction", "char", AT(v_unlockedinteraction), 0, nullptr},
    {"presentation", "char", AT(v_presentation), 0, qor::as_method(set_presentation)},
    {"patcher", "object", AT(v_patcher), HIDDEN, nullptr},
    {"owner", "object", AT(v_owner), 0, qor::as_method(set_owner)},
    {"listwindow", "char", AT(v_listwindow), 0, nullptr},
    {"enablehscroll", "char", AT(v_enablehscroll), 0,
     qor::as_method(set_scroll<offsetof(patcherview, v_enablehscroll)>)},
    {"hashorizscroll", "char", AT(v_enablehscroll), 0,
     qor::as_method(set_scroll<offsetof(patcherview, v_enablehscroll)>)},
    {"enablevscroll", "char", AT(v_enablevscroll), 0,
     qor::as_method(set_scroll<offsetof(patcherview, v_enablevscroll)>)},
    {"hasvertscroll", "char", AT(v_enablevscroll), 0,
     qor::as_method(set_scroll<offsetof(patcherview, v_enablevscroll)>)},
    {"active", "char", AT(v_active), 0, nullptr},
    {"showcpuusage", "char", AT(v_showcpuusage), 0, nullptr},
    {"grid", "char", AT(v_grid), 0, qor::as_method(set_grid)},
    {"gridsnap", "char", AT(v_gridsnap), 0, nullptr},
    {"snaptoobjects", "char", AT(v_snaptoobjects), 0, nullptr},
    {"toolbarid", "symbol", AT(v_toolbarid), 0, qor::as_method(qor::patcherview_settoolbarid)},
    {"toolbarvisible", "char", AT(v_toolbarvisible), 0,
     qor::as_method(qor::patcherview_settoolbarvisible)},
    {"keydelegate", "object", AT(v_keydelegate), 0, nullptr},
    {"explorertarget", "object", AT(v_explorertarget), 0, qor::as_method(set_explorertarget)},
    {"captionowner", "object", AT(v_captionowner), 0, nullptr},
    {"fitinwindow", "char", AT(v_fitinwindow), 0, FLAG01(v_fitinwindow)},
    {"overridelockedcommandenable", "char", AT(v_overridelockedcommandenable), 0, nullptr},
    {"findmaster", "object", AT(v_findmaster), 0, nullptr},
    {"ismappingenabled", "char", AT(v_ismappingenabled), HIDDEN, nullptr},
    {"mapping_ctx_box", "object", AT(v_mapping_ctx_box), HIDDEN, nullptr},
    {"drawercontroller", "object", AT(v_drawercontroller), 0, nullptr},
    {"drawer_cantresize", "char", AT(v_drawer_cantresize), 0, FLAG01(v_drawer_cantresize)},
};

#undef AT
#undef FLAG01

void add_stored(qorclass *c, const Stored &a) {
    object *attr = attr_offset_new(sym(a.name), sym(a.type), a.flags, nullptr, a.setter,
                                   static_cast<qlong>(a.offset));
    // The class takes the attribute over when adding succeeds. On failure it still belongs to this
    // function and is freed here.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

// For attributes without a field of their own in the record: get builds the answer at each read,
// and a null set means there is no custom setter.
void add_computed(qorclass *c, const char *name, const char *type, qlong flags, method get,
                  method set) {
    object *attr = attribute_new(sym(name), sym(type), flags, get, set);
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

} // namespace

namespace qor {

void patcherview_attributes_initclass(qorclass *c) {
    for (const Stored &a : k_stored)
        add_stored(c, a);
    // Registered apart from the table because a Stored row has no place for an element count. The
    // offset is that of the first of four doubles, and the setter above writes the same four.
    class_addattr(c, attr_offset_array_new(sym("minimumviewspan"), sym("float64"), 4, 0, nullptr,
                                           as_method(set_minimumviewspan), 0,
                                           offsetof(patcherview, v_minimumviewspan)));
    add_computed(c, "patcherframe", "object", 0, as_method(get_patcherframe), nullptr);
    // The one computed attribute with a setter, since its value can be handed on to the canvas.
    add_computed(c, "zoomfactor", "float64", 0, as_method(get_zoom), as_method(set_zoom));
    add_computed(c, "viewownswindow", "object", HIDDEN, as_method(get_viewownswindow), nullptr);
    add_computed(c, "topview", "object", HIDDEN, as_method(get_topview), nullptr);
}

} // namespace qor
