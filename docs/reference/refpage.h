/*
** docs/reference/refpage.h
** Reference pages and help files by name: the name an object's page is
** filed under, the page an object names itself, the help-file name and
** tab, the tests documentation tools apply to a method's description, the
** class-information provider's life and the reference generator's folders.
** The exported lookups are declared in qor/help.h.
*/
#pragma once

#include "qor/help.h"
#include "qor/types.h"

extern "C" {

/* The object system's start-up and shut-down: the provider made; freed,
   then "killjargon" sent to the application object. */
void object_refpage_init();
void *object_refpage_free();
/* Empties the provider's table and caches; nothing without a provider. */
void object_refpage_invalidate_cache();

/* The name the object name's reference page is filed under; never null
   for a non-null name. */
symbol *object_refpage_objname2objname(symbol *objname);
/* The page the object names itself, with its patcher's class namespace.
   Callers clear buf (512 bytes at least) first: it stays as it was when
   the object's class has no "refpagename". */
void object_getrefpagefilename(object *x, char *buf);
void object_getrefpagefilename_ext(object *x, symbol *name_space, char *buf);

/* Help files are named by the object-name table: buf is not touched, and
   the tab is the empty symbol. */
void object_gethelpfilename(object *x, char *buf);
symbol *object_gethelpfiletab();

/* The class's attribute names in a new array the caller frees (sysmem);
   outputs untouched for a class without attributes or without a table.
   0 always. */
qlong class_attr_getnames(qorclass *c, qlong *count, symbol ***names);

/* Where the reference generator reads, writes and tests. */
void object_refpage_setsourcepath(symbol *s);
void object_refpage_setdestinationpath(symbol *s);
void object_refpage_settestpath(symbol *s);

} // extern "C"

namespace qor {

// Flags of object_refpage_method_is_undocumented that keep a kind of
// method documented.
constexpr qlong REFPAGE_KEEP_MCWRAPPER_METHODS = 0x200;
constexpr qlong REFPAGE_KEEP_SNAPSHOT_METHODS = 0x400;

struct RefgenPaths {
    symbol *source;
    symbol *destination;
    symbol *test;
};
// What the generator's folders were last set to (null until set).
RefgenPaths refgen_paths();

} // namespace qor
