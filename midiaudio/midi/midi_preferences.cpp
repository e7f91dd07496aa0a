/*
** midiaudio/midi/midi_preferences.cpp
** Each driver's settings file, "midi@<driver>.txt": messages to "#SM" for
** its saved ports, then the driver's own lines to "#MD". Port names come
** from other programs; they are written as single atoms, so a name with a
** semicolon or spaces reads back as that name and never as a message.
*/
#include "midiaudio/midi/midi_layer.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/message.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor::midi {
namespace {

std::string file_name(const t_mididriver *driver) {
    char name[256];
    std::snprintf(name, sizeof name, "midi@%s.txt", driver->name ? driver->name->name : "");
    return name;
}

void add_port_lines(binbuf *b, const t_midiportinfo *p, bool isinput) {
    symbol *sm = gensym("#SM");
    symbol *direction = gensym(isinput ? "innum" : "outnum");
    const qlong output = isinput ? 0 : 1;
    if (p->bymessage)
        binbuf_vinsert(b, "ssss", sm, gensym("createport"), direction, p->name);
    binbuf_vinsert(b, "ssssl", sm, gensym("portabbrev"), direction, p->name, qlong(p->letter));
    binbuf_vinsert(b, "ssssl", sm, gensym("portoffset"), direction, p->name, qlong(p->offset));
    binbuf_vinsert(b, "sssll", sm, gensym("portenable"), p->name, qlong(p->enabled), output);
    binbuf_vinsert(b, "sssll", sm, gensym("mappingenable"), p->name, qlong(p->mappingenabled),
                   output);
}

} // namespace

void read_preferences(t_mididriver *driver) {
    symbol *md = gensym("#MD");
    object *was = md->thing;
    md->thing = &driver->ob;
    if (textpreferences_read(file_name(driver).c_str(), 0, 0) != QERR_NONE && driver->name &&
        std::string(driver->name->name) == "coremidi")
        textpreferences_read("qormidiprefs.txt", 0, 0);
    md->thing = was;
}

void write_preferences(t_mididriver *driver) {
    LayerState *state = layer_state();
    int16_t folder = 0;
    if (!state || preferences_path(nullptr, 1, &folder) != QERR_NONE)
        return;
    binbuf *b = textpreferences_open();
    if (!b)
        return;
    textpreferences_add(b, "sss", gensym("midi"), gensym("driverselect"), gensym(""));
    for (bool isinput : {true, false}) {
        PortList ports;
        {
            std::lock_guard<std::mutex> hold(state->lists);
            ports = port_list(*state, isinput);
        }
        for (const t_midiportinfo *p : ports)
            if (p->saved && p->driver == &driver->ob)
                add_port_lines(b, p, isinput);
    }
    object_method(driver, gensym("saveprefs"), gensym("#MD"), b);
    textpreferences_close(b, file_name(driver).c_str(), folder);
}

} // namespace qor::midi
