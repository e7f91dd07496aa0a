/*
** graphics/graphics_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "graphics/graphics_entries.h"

#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "files/formats/formats_hooks.h"
#include "graphics/surface/image_surface.h"
#include "graphics/paint/paint.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "qor/jgraphics.h"
#include "qor/mgraphics.h"
#include "qor/qd.h"
#include "runtime/startup/startup_hooks.h"

#include <juce_events/juce_events.h>

#include <iterator>

namespace {

// The pointer is known while the toolkit runs.
bool mouse_position(double *x, double *y) {
    // Asking this way does not create the message manager as a side effect. Without one the answer
    // is false and x and y stay untouched.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return false;
    // The position arrives as whole numbers and is widened to double on the way out. Either
    // pointer may be null when the caller wants one coordinate only.
    int ix = 0, iy = 0;
    jmouse_getposition_global(&ix, &iy);
    if (x)
        *x = ix;
    if (y)
        *y = iy;
    return true;
}

// The table has static lifetime, so the pointer handed to startup_entries_add stays valid for the
// whole run.
constexpr qor::StartupEntry graphics_steps[] = {
    {"bitwrap_init", bitwrap_init},
    {"bitwrap_quit", bitwrap_quit},
};

// The drawing functions are only stored here, not called, so installing them does not need a
// running toolkit.
void graphics_install_hooks() {
    qor::startup_entries_add(graphics_steps, std::size(graphics_steps));
    qor::obex_hooks().sketch_image_init = sketch_image_init;
    // The tables are taken by reference: a copy would receive the assignments and leave the shared
    // table unchanged.
    qor::FormatsHooks &formats = qor::formats_hooks();
    formats.image_surface_create_referenced = jgraphics_image_surface_create_referenced;
    formats.surface_reference = jgraphics_surface_reference;
    formats.surface_destroy = jgraphics_surface_destroy;
    // This function forwards to jgraphics_image_surface_create_from_filedata, so the declared-size
    // check made there covers bytes that come through this hook too.
    qor::clipboard_hooks().surface_from_encoded = qor::image_surface_from_encoded;
    qor::ControllerHooks &controller = qor::controller_hooks();
    controller.key_modifiers = jkeyboard_getcurrentmodifiers;
    controller.mouse_position = mouse_position;
    qor::PatchersHooks &patchers = qor::patchers_hooks();
    patchers.graphics_init = jgraphics_init;
    patchers.qd_initclass = qd_initclass;
    patchers.mgraphics_initclass = mgraphics_initclass;
    patchers.jgraphics_tester_initclass = jgraphics_tester_initclass;
}

} // namespace

QOR_INSTALL_HOOKS(graphics_install_hooks);
