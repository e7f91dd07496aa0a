/*
** qor/help.h
** Help, reference pages and documentation searches asked for by class,
** object or text, and the interface font's name.
*/
#ifndef QOR_HELP_H
#define QOR_HELP_H

#include "qor/types.h"

struct qorclass;

QOR_BEGIN_DECLS

/* Reports that no help patcher is found for the class, under the name its
   help would have. No help window opens. */
QOR_API void classname_openhelp(const char *classname);
/* classname_openhelp with the object's class, inside a help event. */
QOR_API void object_openhelp(object *x);
/* Reference pages open by other paths; these show nothing. */
QOR_API void object_openrefpage(object *x);
QOR_API void classname_openrefpage(const char *classname);
QOR_API void classname_openrefpage_ext(symbol *name_space, const char *classname);
QOR_API qerr openhelp(const char *name);
QOR_API qerr openrefpage(const char *name);
QOR_API void openrefbar(const char *name);
QOR_API void object_openquery(object *x);
/* Opens the documentation browser on a search for the text. */
QOR_API void classname_openquery(const char *text);

/* Class reference information: none exists, so every lookup answers
   null, for any arguments. */
QOR_API void *object_refpage_get_class_info(struct qorclass *c);
QOR_API void *object_refpage_get_class_info_fromclassname(symbol *classname);
/* Tests documentation tools apply to a method's description object m:
   1 when its "groupreference" reads nonzero; 1 when m is undocumented
   for x (marked "undocumented" or "obsolete", a wrapper method without
   flag 0x200, a snapshot method without flag 0x400, or listed under
   "undocumentedfor" by x's help name). */
QOR_API qlong object_refpage_method_is_groupreference(object *x, object *m);
QOR_API qlong object_refpage_method_is_undocumented(object *x, object *m, qlong flags);

/* The interface font's name, and its text quoted when it holds spaces. */
QOR_API symbol *systemfontsym(void);
QOR_API const char *systemfontname(void);

QOR_END_DECLS

#endif
