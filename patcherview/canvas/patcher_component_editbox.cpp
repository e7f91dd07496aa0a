/*
** patcherview/canvas/patcher_component_editbox.cpp
** The box being edited: one in the whole nesting of canvases, so that
** beginning an edit in a view shown inside a box ends one in its host.
*/
#include "patcherview/canvas/patcher_component.h"

#include "patcherview/components/box_component.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/object.h"

void PatcherComponent::setCurrentEditBox(BoxComponent *box) {
    PatcherComponent *top = getTopLevelPatcherComponent();
    if (PatcherComponent *other = top->editing_canvas_.getComponent(); other && other != this)
        other->setCurrentEditBox(nullptr);
    if (edit_box_ && edit_box_ != box) {
        edit_box_->invalidateFrame();
        edit_box_->repaint();
    }
    edit_box_ = box;
    top->editing_canvas_ = this;
    if (object *view = getPatcherView())
        object_notify(view, gensym("attr_modified"), object_attr_get(view, gensym("editbox")));
}
