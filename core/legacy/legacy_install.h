/*
** core/legacy/legacy_install.h
** The pending class definitions of the older class interface: a stack of
** install records, the newest on top.
*/
#pragma once

#include "core/classes/class_record.h"
#include "qor/legacy.h"

struct install_record {
    handle entries; /* messlist entries in the order added */
    qorclass tmpl;  /* becomes the class */
    qlong capacity;
    qlong count;
    symbol **aliases; /* names under which copies are registered too */
    qlong aliascount;
    messlist *constructor; /* the loader's entry, or null */
    void *result;
    int16_t path;
    messlist **holder; /* remembered by setup */
    install_record *next;
    method ctor_fn;
    char ctor_types[8];
    bool aborted;
    symbol *loadfile; /* the file the loader named, before c_new renames */
};

namespace qor {

/* The definition being described, or null. */
install_record *install_top();

} // namespace qor
