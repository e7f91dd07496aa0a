/*
** midiaudio/midiobjects/midi_common.cpp
** Port, letter and chosen id change together, on the main thread; the
** scheduler thread only reads the port. A letter given at creation keeps
** an object on whichever port later carries that letter.
*/
#include "midiaudio/midiobjects/midi_common.h"

#include "midiaudio/midi/midi_layer.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdint>

namespace qor::midi {
namespace {

// Gives MIDI objects their shared port handling. midicommon_setup finds the first port, joins an
// input to its channel and registers for port notices; midicommon_free undoes this. Choices by
// message, menu or attribute go through choose, while notices of changed or deleted ports go
// through follow, which may look for a replacement. With a plug-in host, which this test detects,
// the port messages and pop-up do nothing and midicommon_getport asks the host instead.
bool in_host(const MidiCommon *x) { return x->pluginterface != nullptr; }

// A null port means all devices and clears both letter and choice. The id is stored plus one, so
// port id 0 becomes 1 and stays distinct from "none chosen".
void choose(MidiCommon *x, t_midiportinfo *p) {
    store_port(x, p);
    x->letter = p ? p->letter : 0;
    store_chosen(x, p ? p->id + 1 : 0);
}

// Looks up the object's patcher first and then the interface stored with that patcher. A missing
// step, or a plugcontext of 2, counts as having no host.
object *plug_interface_of(MidiCommon *x) {
    void *patcher = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &patcher) != QERR_NONE || !patcher)
        return nullptr;
    void *found = nullptr;
    if (object_obex_lookup(patcher, gensym("##pluginterface##"), &found) != QERR_NONE || !found)
        return nullptr;
    auto *plug = static_cast<object *>(found);
    return object_attr_getlong(plug, gensym("plugcontext")) != 2 ? plug : nullptr;
}

void set_port_by_symbol(MidiCommon *x, symbol *s) {
    if (in_host(x) || !s)
        return;
    int16_t letter = 0, found = 0;
    const qlong id = sysmidi_parseport(s, x->isinput, &letter, &found);
    // An unrecognised name leaves the current port alone. The parsed letter goes unused, as choose
    // takes the letter from the port itself.
    if (!found)
        return;
    choose(x, sysmidi_idtoport(id, x->isinput));
}

void common_port(MidiCommon *x, symbol *s) { set_port_by_symbol(x, s); }

void common_anything(MidiCommon *x, symbol *s, qlong, atom *) { set_port_by_symbol(x, s); }

void common_enable(MidiCommon *x, qlong on) { x->enabled = on != 0; }

void common_dblclick(MidiCommon *x) {
    if (in_host(x))
        return;
    // The dialog works on a local copy, so a cancelled pop-up leaves the object unchanged. After a
    // choice, a null p means all devices.
    t_midiportinfo *p = x->port;
    if (sysmidi_portdialog(x->raw ? 1 : 0, &p, x->isinput))
        choose(x, p);
}

void follow(MidiCommon *x, t_midiportinfo *p, bool isinput) {
    if (!p || bool(x->isinput) != isinput)
        return;
    // An output that addresses ports by absolute channel finds its port
    // at each send: no change pins it to one.
    if (!x->isinput && !x->portid1 && !x->letter && !x->savedletter)
        return;
    if (p != x->port) {
        // For a port other than the current one, only a matching letter matters. An object with a
        // chosen port but no letter gets 0 here and ignores the notice; one without either falls
        // back on the saved letter.
        const int16_t letter = x->letter ? x->letter : (x->portid1 ? 0 : x->savedletter);
        if (!letter || p->letter != letter)
            return;
    }
    // Cleared before the search, so that senders stop picking up the old port. An object in a host
    // stays at null, which lets midicommon_getport ask again.
    store_port(x, nullptr);
    if (in_host(x))
        return;
    const int16_t letter = x->letter ? x->letter : x->savedletter;
    t_midiportinfo *next = sysmidi_abbrevtoport(letter, isinput);
    // With no port for the letter, the object falls back on the first one in its direction.
    if (!next)
        next = sysmidi_indextoport(0, isinput);
    store_port(x, next);
    // Keeps the wanted letter, not the fallback port's. An object waiting for b but placed on port
    // a therefore moves when a port with letter b is announced.
    x->letter = letter;
    store_chosen(x, next ? next->id + 1 : 0);
}

void common_inportupdate(MidiCommon *x, t_midiportinfo *p, qlong) { follow(x, p, true); }
void common_outportupdate(MidiCommon *x, t_midiportinfo *p, qlong) { follow(x, p, false); }
void common_inportdeleted(MidiCommon *x, t_midiportinfo *p) { follow(x, p, true); }
void common_outportdeleted(MidiCommon *x, t_midiportinfo *p) { follow(x, p, false); }

void common_enumerate(MidiCommon *x, qlong *count, symbol ***items) {
    // Set before the host test, so that an object in a host reports an empty list.
    if (count)
        *count = 0;
    if (in_host(x))
        return;
    sysmidi_listportitems(x->raw ? 1 : 0, x->port, x->isinput, count, items);
}

void common_itemchosen(MidiCommon *x, qlong item) {
    if (!x->raw && item == 1) {
        choose(x, nullptr);
        return;
    }
    // Undoes the layout of sysmidi_listportitems: item 1 in the raw menu and item 3 in the full
    // one both give index 0. The full menu's separator, item 2, gives -1 and is ignored.
    const qlong index = x->raw ? item - 1 : item - 3;
    if (index < 0)
        return;
    choose(x, sysmidi_indextoport(index, x->isinput));
}

qerr name_get(MidiCommon *x, object *, qlong *argc, atom **argv) {
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_GENERIC;
    // With all devices there is no port to name, so the value is the empty symbol.
    atom_setsym(*argv, x->port ? x->port->name : gensym(""));
    return QERR_NONE;
}

qerr name_set(MidiCommon *x, object *, qlong argc, atom *argv) {
    // A missing or non-symbol value is ignored without an error, and so is a name that matches no
    // port.
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return QERR_NONE;
    if (t_midiportinfo *p = sysmidi_partialnametoport(atom_getsym(argv)->name, x->isinput))
        choose(x, p);
    return QERR_NONE;
}

void add_name_attribute(qorclass *c) {
    // The offset is 0 because no field stores the name: the getter reads it from the port and the
    // setter chooses a port by it.
    class_addattr(c, attr_offset_new(gensym("name"), gensym("symbol"), 0, as_method(name_get),
                                     as_method(name_set), 0));
    atom a;
    atom_setsym(&a, gensym("text_onesymbol"));
    class_attr_addattr_atoms(c, gensym("name"), gensym("style"), gensym("symbol"), 0, 1, &a);
    atom_setsym(&a, gensym_tr("Port Name"));
    class_attr_addattr_atoms(c, gensym("name"), gensym("label"), gensym("symbol"), 0, 1, &a);
    atom_setlong(&a, 1);
    class_attr_addattr_atoms(c, gensym("name"), gensym("basic"), gensym("long"), 0, 1, &a);
    atom_setsym(&a, gensym_tr("Behavior"));
    class_attr_addattr_atoms(c, gensym("name"), gensym("category"), gensym("symbol"), 0, 1, &a);
}

} // namespace

void midicommon_setup(MidiCommon *x, const CommonSetup &s) {
    x->pluginterface = nullptr;
    x->port = nullptr;
    x->isinput = s.isinput;
    // The symbol's thing slot holds the letter itself as an integer, not a pointer to it.
    x->savedletter = int16_t(
        reinterpret_cast<intptr_t>(gensym("##sysmidi_savedportabbrev##")->thing));
    x->sched = scheduler_fromobject(x);
    if (object *plug = plug_interface_of(x)) {
        x->pluginterface = plug;
        object_method(plug, gensym(s.isinput ? "announcemidiin" : "announcemidiout"));
    }
    // Runs after the host is known, as it is passed along, and before the port lookups below.
    sysmidi_openports(x->pluginterface);
    qlong chan = s.chanarg;
    if (x->pluginterface) {
        midicommon_getport(x);
    } else if (t_midiportinfo *p = s.found ? sysmidi_idtoport(s.portid, s.isinput) : nullptr) {
        x->port = p;
        x->portid1 = p->id + 1;
        // The channel argument must lie within 1 and the direction's channel count, or it becomes
        // 0. It is then reduced to 1-16 and moved to the port's range: 18 on a port with offset 32
        // gives (17 % 16) + 32 + 1 = 34.
        const qlong limit = s.isinput ? sysmidi_inchans() : sysmidi_outchans();
        chan = s.chanarg >= 1 && s.chanarg <= limit ? ((s.chanarg - 1) % 16) + p->offset + 1 : 0;
    }
    x->chan = int16_t(chan);
    // Kept even when no port was found, so that follow can take up a port that later carries the
    // letter.
    x->letter = int16_t(s.letter);
    if (s.isinput && s.channelname) {
        // joined is set only if the add succeeded, which tells midicommon_free whether there is
        // anything to remove.
        x->channel = through_new(gensym(s.channelname));
        if (x->channel && through_add(x->channel, x->sched, x) == QERR_NONE)
            x->joined = &x->ob;
    }
    x->enabled = 1;
    // Comes last, so that a port notice finds the fields filled in.
    follow_ports(&x->ob);
}

void midicommon_free(MidiCommon *x) {
    // Comes first, so that no notice reaches an object being taken apart.
    unfollow_ports(&x->ob);
    if (x->channel) {
        if (x->joined)
            through_rm(x->channel, x->sched, x->joined);
        // Needed even when joining failed, because through_new had already supplied the channel.
        through_detach(x->channel);
    }
    x->channel = nullptr;
}

void midicommon_getport(MidiCommon *x) {
    // Asks the host only while the port is null, so repeated calls keep the port already given.
    if (!x->pluginterface || current_port(x))
        return;
    if (x->isinput) {
        // The context is read again here, not remembered from set-up; at 2 an input gets no port.
        if (object_attr_getlong(x->pluginterface, gensym("plugcontext")) != 2)
            store_port(x, static_cast<t_midiportinfo *>(
                              object_method(x->pluginterface, gensym("midiinport"))));
    } else {
        store_port(x, static_cast<t_midiportinfo *>(
                          object_method(x->pluginterface, gensym("midioutport"))));
    }
}

void midicommon_addmethods(qorclass *c) {
    class_addmethod(c, as_method(common_port), "port", ATOM_SYM, 0);
    // Lets a bare port name act like the port message: the selector itself is taken as the name
    // and the arguments are ignored.
    class_addmethod(c, as_method(common_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(common_enable), "enable", ATOM_LONG, 0);
    class_addmethod(c, as_method(common_dblclick), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_inportupdate), "inportupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_inportdeleted), "inportdeleted", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_outportupdate), "outportupdate", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_outportdeleted), "outportdeleted", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_enumerate), "objectspecific_enumerate", ATOM_CANT, 0);
    class_addmethod(c, as_method(common_itemchosen), "objectspecific_itemchosen", ATOM_CANT, 0);
    add_name_attribute(c);
}

} // namespace qor::midi
