/*
** patcherview/components/box_component_input.cpp
** What a box component shows while the pointer rests on it: the box's
** annotation in the clue window.
*/
#include "patcherview/components/box_component.h"

#include "patcherview/view/view_hooks.h"
#include "runtime/application/documents/document_hooks.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/symbol.h"

void BoxComponent::showAnnotation() {
    annotation_shown_ = true;
    const char *annotation = jbox_get_annotation(box_);
    auto write = qor::document_hooks().clue_writetext;
    if (!annotation || !*annotation || !write)
        return;
    // The object may name its annotation; else the box describes itself.
    symbol *title = nullptr;
    if (object *o = jbox_get_object(box_))
        title = object_attr_getsym(o, gensym("annotation_name"));
    if (!title || !*title->name)
        title = object_attr_getsym(box_, gensym("description"));
    write(title ? title->name : "", annotation);
}

void BoxComponent::clearAnnotation() {
    annotation_shown_ = false;
    if (auto clear = qor::view_hooks().clue_clear)
        clear();
}
