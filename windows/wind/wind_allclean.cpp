/*
** windows/wind/wind_allclean.cpp
** Marking every window's document clean: the patcher each window shows is
** told it has no unsaved changes, so closing or quitting asks nothing.
*/
#include "windows/windows_entries.h"

#include "windows/wind/jwind.h"
#include "qor/attr.h"
#include "qor/symbol.h"
#include "qor/window.h"

extern "C" {

// The patcher derives its dirty state; setting it to 0 is how it hears
// that what it shows counts as saved.
qlong wind_clean(object *, void *, object *window) {
    if (object *patcher = jwind_getpatcher(window))
        object_attr_setchar(patcher, gensym("dirty"), 0);
    return 0;
}

void wind_allclean() { jwind_iterate(wind_clean, nullptr); }

} // extern "C"
