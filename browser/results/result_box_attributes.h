/*
** browser/results/result_box_attributes.h
** A result view's class attribute at an offset of its record, with the
** label the inspector shows.
*/
#pragma once

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/symbol.h"

#include <cstddef>

namespace qor::results {

inline void add_labelled_attr(qorclass *c, const char *name, const char *type, size_t offset,
                              const char *label) {
    class_addattr(c,
                  attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, qlong(offset)));
    class_attr_addattr_parse(c, gensym(name), gensym("label"), gensym("symbol"), 0, label);
}

} // namespace qor::results
