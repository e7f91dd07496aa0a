/*
** midiaudio/drivers/alsamidi.cpp
** The built-in driver's least form: it serves without ports until the
** sequencer client is built, so a start without MIDI devices stays quiet
** and objects find no port, as they would with no device plugged in.
*/
#include "midiaudio/drivers/alsamidi.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmidi.h"

#include <mutex>

namespace qor::midi {
namespace {

qorclass *g_class = nullptr;

void *alsamidi_new() {
    auto *x = static_cast<t_mididriver *>(object_alloc(g_class));
    if (x)
        x->name = gensym("alsamidi");
    return x;
}

void alsamidi_info(t_mididriver *x) { x->usable = 1; }

void alsamidi_nothing(t_mididriver *) {}

void make_class() {
    qorclass *c = class_new("alsamidi", as_method(alsamidi_new), nullptr, sizeof(t_mididriver),
                            nullptr, 0);
    class_addmethod(c, as_method(alsamidi_info), "mididriverinfo", 0);
    class_addmethod(c, as_method(alsamidi_nothing), "setup", ATOM_CANT, 0);
    class_addmethod(c, as_method(alsamidi_nothing), "openports", 0);
    class_addmethod(c, as_method(alsamidi_nothing), "stop", 0);
    class_register(gensym("nobox"), c);
    g_class = c;
}

} // namespace

void alsamidi_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

} // namespace qor::midi
