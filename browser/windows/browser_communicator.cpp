/*
** browser/windows/browser_communicator.cpp
** The communicator's life: nothing makes it, the quit step frees it.
*/
#include "browser/windows/browser_communicator.h"

#include "qor/object.h"

namespace {
object *g_communicator = nullptr;
} // namespace

void unibrowser_communicator_initclass() {}

void unibrowser_communicator_shutdown() {
    object *x = g_communicator;
    g_communicator = nullptr;
    if (x)
        object_free(x);
}
