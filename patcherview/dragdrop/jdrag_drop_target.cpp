/*
** patcherview/dragdrop/jdrag_drop_target.cpp
** Drags of the UI library onto a patcher view: the description becomes a
** drag descriptor, the patcher offers its actions once when the drag
** comes in, hears the drag move and leave, and a drop at the pointer
** (the component's own coordinates: views neither scroll nor zoom yet)
** runs the only action or opens the menu of them.
*/
#include "patcherview/dragdrop/jdrag_drop_target.h"

#include "patcher/dragdrop/patcher_dragdrop.h"
#include "patcherview/dragdrop/jdrag.h"

#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

namespace {

symbol *text_of(const juce::var &v) {
    return v.isString() ? gensym(v.toString().toRawUTF8()) : nullptr;
}

} // namespace

JdragDropTarget::JdragDropTarget(object *patcher, object *view) : patcher_(patcher), view_(view) {}

JdragDropTarget::~JdragDropTarget() { forget(); }

object *JdragDropTarget::describe(const juce::var &description) const {
    object *d = patcher_ ? jdrag_new() : nullptr;
    if (!d)
        return nullptr;
    if (symbol *name = text_of(description); name && name->name[0]) {
        jdrag_additem(d, gensym("object"), name, nullptr);
    } else if (const juce::Array<juce::var> *parts = description.getArray();
               parts && parts->size() >= 2 && text_of((*parts)[0])) {
        symbol *role = text_of((*parts)[0]);
        for (int i = 1; i < parts->size(); i++)
            if (symbol *item = text_of((*parts)[i]); item && item->name[0])
                jdrag_additem(d, role, item, nullptr);
    }
    if (jdrag_itemcount(d) == 0 || !jpatcher_acceptsdrag(patcher_, d, view_) ||
        jdrag_actioncount(d) == 0) {
        object_free(d);
        return nullptr;
    }
    return d;
}

void JdragDropTarget::forget() {
    if (drag_)
        object_free(drag_);
    drag_ = nullptr;
}

bool JdragDropTarget::isInterestedInDragSource(const SourceDetails &details) {
    object *d = describe(details.description);
    if (!d)
        return false;
    object_free(d);
    return true;
}

void JdragDropTarget::itemDragEnter(const SourceDetails &details) {
    forget();
    drag_ = describe(details.description);
    if (drag_)
        jpatcher_dragenter(patcher_, drag_, view_);
}

void JdragDropTarget::itemDragMove(const SourceDetails &) {
    qlong unlocked = 0;
    if (drag_)
        jpatcher_dragmove(patcher_, drag_, view_, &unlocked);
}

void JdragDropTarget::itemDragExit(const SourceDetails &) {
    if (drag_ && !jdrag_menuisopen(drag_)) {
        jpatcher_dragexit(patcher_, drag_, view_);
        forget();
    }
}

void JdragDropTarget::itemDropped(const SourceDetails &details) {
    if (!drag_)
        drag_ = describe(details.description);
    if (!drag_)
        return;
    const qpt where = {double(details.localPosition.x), double(details.localPosition.y)};
    jpatcher_dragdrop(patcher_, drag_, view_, &where);
    // A menu of actions keeps the descriptor until its choice is made.
    if (!jdrag_menuisopen(drag_))
        forget();
}

} // namespace qor
