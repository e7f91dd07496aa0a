/*
** patcherview/canvas/patcher_component_editcommands.cpp
** The Edit menu's commands on a canvas. Cut, copy, paste and clear go to
** the text being edited, else to a focused box that interacts as if the
** view were locked, else to the selection as one transaction of the
** editing controller. Duplicate repeats the user's last offset while the
** span of the last duplicates is remembered. Nothing but Reference runs
** while parameters are being mapped.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"
#include "patcherview/components/box_scaling_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_object.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/preferences.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

symbol *sym(const char *name) { return gensym(name); }

// Selected boxes as atoms, freed when it goes.
struct SelectedAtoms {
    // Keep this as a local and don't copy it: each instance frees the array it holds when it goes
    // out of scope.
    long count = 0;
    atom *atoms = nullptr;
    explicit SelectedAtoms(PatcherComponent &c) { c.getSelectedBoxes(&count, &atoms, 0, 0); }
    ~SelectedAtoms() {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    bool empty() const { return count <= 0 || !atoms; }
};

bool mapping(object *view) { return reinterpret_cast<patcherview *>(view)->v_ismappingenabled != 0; }

// The controller acts for this view while the call runs.
template <typename Call> void as_view(object *controller, object *view, Call call) {
    // The view is cleared to null afterwards, not put back to an earlier one, so these calls must
    // not be nested: the inner one would leave the outer without a view.
    jpatchercontroller_setpatcherview(controller, view);
    call();
    jpatchercontroller_setpatcherview(controller, nullptr);
}

} // namespace

// The box interacting with the keyboard as if locked, or null.
static object *focused_interacting_box(PatcherComponent &c) {
    BoxComponent *focused = c.getFocusedChildBoxComponent();
    object *box = focused ? focused->getBox() : nullptr;
    if (!box)
        return nullptr;
    // In a locked view having the focus is enough. In an unlocked one the box's object must also
    // answer this message with something nonzero.
    if (c.getLocked() ||
        object_method(jbox_get_object(box), sym("unlockedinteraction_continuousfocus")))
        return box;
    return nullptr;
}

// The edited text first, then a box interacting as if locked; true when
// one of them took the command (or parameters are being mapped).
bool PatcherComponent::routedToEditOrFocus(void (BoxComponent::*edit)(), const char *message) {
    // Answering true while mapping makes the callers return at once, so the command is swallowed
    // and not passed on to the selection.
    if (mapping(view_))
        return true;
    if (edit_box_) {
        (edit_box_->*edit)();
        return true;
    }
    if (object *box = focused_interacting_box(*this)) {
        // The message goes to the object inside the box, not to the box itself, with the view as
        // its argument.
        object_method(jbox_get_object(box), sym(message), view_);
        return true;
    }
    return false;
}

void PatcherComponent::menu_cut() {
    if (routedToEditOrFocus(&BoxComponent::menu_cut, "bcut"))
        return;
    SelectedAtoms selected(*this);
    if (!selected.empty() && controller_)
        jpatchercontroller_cutboxes(controller_, selected.count, selected.atoms);
}

// The compressed flag matters only for selected boxes; edited text and a focused box are copied
// without regard to it.
void PatcherComponent::menu_copy(bool compressed) {
    if (routedToEditOrFocus(&BoxComponent::menu_copy, "bcopy"))
        return;
    SelectedAtoms selected(*this);
    if (!selected.empty() && controller_)
        jpatchercontroller_copyboxes(controller_, selected.count, selected.atoms, compressed);
}

void PatcherComponent::menu_paste(bool atPointer) {
    if (routedToEditOrFocus(&BoxComponent::menu_paste, "bpaste"))
        return;
    if (!controller_)
        return;
    deselectAll(LineSelection);
    as_view(controller_, view_, [&] {
        if (atPointer) {
            double cx = 0, cy = 0;
            // The place is the last recorded press, not where the pointer is now, turned from
            // component into canvas coordinates.
            componentPositionToCanvas(this, int(press_position_.x), int(press_position_.y), cx, cy);
            jpatchercontroller_pasteat(controller_, cx, cy);
        } else {
            jpatchercontroller_paste(controller_);
        }
    });
}

void PatcherComponent::menu_clear() {
    if (routedToEditOrFocus(&BoxComponent::menu_clear, "bclear"))
        return;
    deleteSelection();
}

void PatcherComponent::menu_dup() {
    if (mapping(view_) || getLocked() || !controller_)
        return;
    // Unlike cut and copy, duplicating doesn't go to the text being edited: it ends the edit and
    // selects that box. This must come before the selection is gathered, or the box would be left
    // out.
    if (edit_box_)
        if (BoxComponent *ended = endEditBox())
            box_selection_->addToSelection(ended);
    SelectedAtoms selected(*this);
    if (selected.empty())
        return;
    qrect span{0, 0, 0, 0};
    jpatcher_boxspan(patcher_, view_, selected.count, selected.atoms, &span);
    as_view(controller_, view_, [&] {
        // A remembered span with no width and no height means there is nothing to repeat.
        // Otherwise the offset is how far the selection now lies from the boxes duplicated last:
        // originals at 100, 100 and copies since dragged to 130, 110 give 30, 10, so the next
        // copies are meant for 160, 110 + 10 = 120.
        if (dup_span_[2] != 0 || dup_span_[3] != 0) {
            const double dx = span.x - dup_span_[0], dy = span.y - dup_span_[1];
            bool use = true;
            // With this preference the offset is repeated only if the new top left corner is in
            // the visible canvas. Otherwise no offset is set here and the controller's own placing
            // applies.
            if (preferences_getlong("constrainduplicates")) {
                qrect visible{0, 0, 0, 0};
                object_method(view_, sym("getvisiblecanvasrect"), &visible);
                const qpt corner{span.x + dx, span.y + dy};
                use = jgraphics_ptinrect(corner, visible) != 0;
            }
            if (use) {
                jpatcher_setoffset(patcher_, dx, dy);
                jpatchercontroller_disableoffset(controller_, 1);
            }
        }
        deselectAll(LineSelection);
        jpatchercontroller_duplicateboxes(controller_, selected.count, selected.atoms);
    });
    // Switched back on after every duplicate, whether or not it was switched off above, so that
    // later pastes get the controller's usual offset.
    jpatchercontroller_disableoffset(controller_, 0);
    // The controller's selecting of the copies forgot the old span.
    setDuplicationSpan(span.x, span.y, span.width, span.height);
}

void PatcherComponent::menu_reference() {
    SelectedAtoms selected(*this);
    if (!selected.empty()) {
        // Each selected box is asked for its own reference, so several selected boxes send several
        // requests.
        for (long i = 0; i < selected.count; i++)
            object_method_typed(atom_getobj(selected.atoms + i), sym("reference"), 0, nullptr,
                                nullptr);
        return;
    }
    // While a box is being edited its text is taken as a class name. Empty text opens nothing, and
    // the browser below isn't shown either.
    if (edit_box_) {
        object *field = jbox_get_textfield(edit_box_->getBox());
        const char *text = field ? static_cast<const char *>(object_method(field, sym("getptr")))
                                 : nullptr;
        if (text && *text)
            classname_openrefpage(text);
        return;
    }
    if (auto *qor = static_cast<object *>(sym("qor")->thing))
        object_method(qor, sym("showunibrowser"));
}

bool PatcherComponent::getColorOfSelection(_jrgba *colour) {
    object *target = nullptr;
    long count = 0;
    atom *atoms = nullptr;
    // A selected line goes before selected boxes, and only the first of either counts.
    if (lineselectcount() > 0 && getSelectedLines(&count, &atoms) == 0 && count > 0 && atoms)
        target = static_cast<object *>(atom_getobj(atoms));
    // Only the array of atoms is freed; target points to the line itself and stays usable.
    if (atoms)
        sysmem_freeptr(atoms);
    if (!target) {
        std::vector<object *> boxes = getSelectedBoxes();
        target = boxes.empty() ? nullptr : boxes.front();
    }
    if (!target || !colour)
        return false;
    // The target may name the attribute that holds its main colour; when it names none, "color" is
    // used.
    symbol *name = object_attr_getsym(target, sym("colorattrname"));
    if (!name || name == sym(""))
        name = sym("color");
    if (object_attr_getcolor(target, name, colour) != QERR_NONE)
        if (symbol *styled = object_attr_attrname_forstylemap(target, sym("color")))
            object_attr_getcolor(target, styled, colour);
    // True says that something was selected to ask, not that one of the lookups delivered a
    // colour.
    return true;
}

// Works as a toggle: choosing the mode already shown closes it, choosing another replaces it. Mode
// 1 opens Space and any other value opens Scale.
void PatcherComponent::handle_scale_menu(int mode) {
    if (scaling_ && int(scaling_->getMode()) == mode) {
        scaling_.reset();
        return;
    }
    box_selection_->updateSelectionForView();
    // When modes are switched, the new component is built before the assignment destroys the old
    // one, so both exist for a moment.
    scaling_ = std::make_unique<BoxScalingComponent>(
        this, mode == 1 ? BoxScalingComponent::Space : BoxScalingComponent::Scale, 0, nullptr, true);
}

bool PatcherComponent::isScaleActive() const {
    return scaling_ && scaling_->getMode() == BoxScalingComponent::Scale;
}

bool PatcherComponent::isScaleSpaceActive() const {
    return scaling_ && scaling_->getMode() == BoxScalingComponent::Space;
}
