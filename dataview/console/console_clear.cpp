/*
** dataview/console/console_clear.cpp
** Clearing the console: the console's data object, bound to
** "__qorwindow__" once it exists, is told "clear" on the main thread.
** Without one there are no kept rows to clear.
*/
#include "dataview/console/console_clear.h"

#include "qor/defer.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

void clear_now(void *, symbol *, short, atom *) {
    object *console = gensym("__qorwindow__")->thing;
    if (console && !object_isnogood(console))
        typedmess(console, gensym("clear"), 0, nullptr);
}

} // namespace

extern "C" {

void qorwindowcontroller_clearall(void) { defer(nullptr, clear_now, nullptr, 0, nullptr); }

} // extern "C"
