/*
** files/loading/auxtable.cpp
** auxtable: classes already loaded under another spelling, found without
** regard to case; and the older installation entries that do nothing now.
*/
#include "qor/class.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

extern "C" {

void *auxtable_search(qlong *found, symbol *classname, qlong argc, atom *argv) {
    if (found)
        *found = 0;
    qorclass *c = classname ? class_getifloaded_casefree(gensym("box"), classname) : nullptr;
    if (!c)
        return nullptr;
    if (found)
        *found = 1;
    return object_new_typed(gensym("box"), class_nameget(c), argc, argv);
}

void *auxtable_checkname(const char *name, qlong argc, atom *argv) {
    qorclass *c = name ? class_findbyname_casefree(gensym("box"), gensym(name)) : nullptr;
    return c ? object_new_typed(gensym("box"), class_nameget(c), argc, argv) : nullptr;
}

symbol *auxtable_checksym(symbol *name) {
    qorclass *c = name ? class_findbyname_casefree(gensym("box"), name) : nullptr;
    return c ? class_nameget(c) : nullptr;
}

void Install(void) {}

void newobject_reset(void) {}

qlong force_install(void *) {
    bug("force_install: no longer supported");
    return 0;
}

} // extern "C"
