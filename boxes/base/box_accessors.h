/*
** boxes/base/box_accessors.h
** The getters and setters behind the box attributes, named for the
** attribute table of jbox_initclass, and the box's method table.
*/
#pragma once

#include "qor/jbox.h"

namespace qor {

enum class BoxAccessor {
    rect,
    presentation_rect,
    patching_rect,
    position,
    presentation_position,
    patching_position,
    size,
    presentation_size,
    patching_size,
    qorclass,
    object,
    patcher,
    hidden,
    fontname,
    fontface,
    fontsize,
    textcolor,
    boxatoms,
    textjustification,
    hint,
    color,
    nextobject,
    prevobject,
    varname,
    id,
    canhilite,
    background,
    ignoreclick,
    qorfilename,
    description,
    drawfirstin,
    growy,
    growboth,
    nogrow,
    drawinlast,
    mousedragdelta,
    textfield,
    opaque,
    editactive,
    useimagebuffer,
    paintoverchildren,
    prototypename,
    presentation,
    droprole,
    annotation,
    numinlets,
    numoutlets,
    outlettype,
    jspainterfile,
};

// The attribute with the getter and setter of that accessor; a read-only
// one takes a set from code and keeps its value.
object *box_attribute_new(symbol *name, symbol *type, qlong flags, BoxAccessor accessor);

// Adds the box methods the class flags ask for.
void box_addmethods(struct qorclass *c, qlong flags);

} // namespace qor
