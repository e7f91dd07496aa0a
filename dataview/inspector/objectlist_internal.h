/*
** dataview/inspector/objectlist_internal.h
** Tests over every object of a list, shared by the list's own files.
*/
#pragma once

#include "dataview/inspector/objectlist.h"

namespace qor {

inline bool objectlist_isempty(objectlist *x) { return !x || x->count <= 0 || !x->objects; }

/* 1 when the test holds for every object; 0 for an empty list. */
template <class Test> qlong objectlist_every(objectlist *x, Test test) {
    if (objectlist_isempty(x))
        return 0;
    for (qlong i = 0; i < x->count; i++)
        if (!test(x->objects[i]))
            return 0;
    return 1;
}

/* 1 when the test holds for some object. */
template <class Test> qlong objectlist_some(objectlist *x, Test test) {
    for (qlong i = 0; !objectlist_isempty(x) && i < x->count; i++)
        if (test(x->objects[i]))
            return 1;
    return 0;
}

} // namespace qor
