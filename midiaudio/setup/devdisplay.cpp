/*
** midiaudio/setup/devdisplay.cpp
** One row of the MIDI Setup window. Its italics are taken from the
** driver's flags once: a row does not change style while it is shown.
*/
#include "midiaudio/setup/midisetup.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <mutex>

namespace qor::midi {
namespace {

qorclass *g_class = nullptr;

void devdisplay_notify(DevDisplay *, symbol *, symbol *, void *, void *) {}

void make_class() {
    qorclass *c = class_new("devdisplay", nullptr, nullptr, sizeof(DevDisplay), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(devdisplay_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

void devdisplay_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

DevDisplay *devdisplay_new(t_midiportinfo *port, DeviceViewer *viewer) {
    if (!g_class || !port)
        return nullptr;
    auto *x = static_cast<DevDisplay *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->port = port;
    x->viewer = viewer;
    x->isinput = port->isinput;
    x->italic = (port->flags & 4) ? 1 : 0;
    return static_cast<DevDisplay *>(object_register(gensym("nobox"), symbol_unique(), x));
}

} // namespace qor::midi
