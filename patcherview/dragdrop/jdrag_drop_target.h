/*
** patcherview/dragdrop/jdrag_drop_target.h
** The drop side of a patcher view in the UI library: a component that
** takes the library's drags between components, describes each with a
** drag descriptor and hands it to its patcher, which offers its drop
** actions, hears "dragenter", "dragmove" and "dragexit", and runs the
** drop. A drag's description names what is dragged: a string is the
** name of an object class; an array of strings is a role and then the
** text of each item (a name or a full path).
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor {

class JdragDropTarget : public juce::Component, public juce::DragAndDropTarget {
public:
    // The patcher the drops go to, and its view (null: the patcher's
    // own lock state decides what it accepts).
    JdragDropTarget(object *patcher, object *view);
    ~JdragDropTarget() override;

    bool isInterestedInDragSource(const SourceDetails &details) override;
    void itemDragEnter(const SourceDetails &details) override;
    void itemDragMove(const SourceDetails &details) override;
    void itemDragExit(const SourceDetails &details) override;
    void itemDropped(const SourceDetails &details) override;

    // The descriptor of the drag over the component, or of the last
    // drop while its menu of actions waits for a choice; else null.
    object *drag() const { return drag_; }

private:
    // A new descriptor of the description with the patcher's actions for
    // it, or null when the description names nothing or none is offered.
    object *describe(const juce::var &description) const;
    void forget();

    object *patcher_;
    object *view_;
    object *drag_ = nullptr;

    JUCE_DECLARE_NON_COPYABLE(JdragDropTarget)
};

} // namespace qor
