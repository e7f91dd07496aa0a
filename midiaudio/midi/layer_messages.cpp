/*
** midiaudio/midi/layer_messages.cpp
** What "#SM" answers: port settings (from the setup window and the
** preference files), ports made and deleted by message, and messages
** passed on to the drivers. Settings messages change nothing while no
** driver serves.
*/
#include "midiaudio/midi/midi_layer.h"
#include "midiaudio/setup/midisetup.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"


namespace qor::midi {
namespace {

// Turns the messages sent to the layer into changes of port records and calls to drivers. The
// settings handlers find a port by index or by name, then go through shared setters that store the
// value and have the objects using the port updated. The same setters, in their port_ forms, can
// be called from outside with a port record in hand. Creating and deleting is left to the driver,
// which must have a method of the message's own name. port_messages_add at the end binds each
// handler to its selector, and several handlers read that selector back to tell inputs from
// outputs.
bool serving(Layer *x) { return x->state && !x->state->drivers.empty(); }

bool is_input_word(const atom *a) {
    return atom_gettype(a) == ATOM_SYM && atom_getsym(a) == gensym("innum");
}

// An atom that is not a symbol gives null, the same answer as an unknown name, so callers need one
// test only.
t_midiportinfo *named_port(const atom *a, bool isinput) {
    return atom_gettype(a) == ATOM_SYM ? sysmidi_nametoport(atom_getsym(a), isinput) : nullptr;
}

// Letter 0 means no letter, and many ports may have it at once. A letter from 1 up belongs to one
// port per direction, and passing the port itself as `except` lets it be given the letter it
// already holds.
bool letter_free(qlong letter, bool isinput, t_midiportinfo *except) {
    if (letter == 0)
        return true;
    t_midiportinfo *holder = sysmidi_abbrevtoport(letter, isinput);
    return !holder || holder == except;
}

// Letters run from 1 for a to 26 for z, with 0 to clear. A letter held by another port is refused
// without a message and the holder keeps it.
void set_letter(t_midiportinfo *p, qlong letter, bool isinput) {
    if (!p || letter < 0 || letter > 26 || !letter_free(letter, isinput, p))
        return;
    p->letter = int16_t(letter);
    sysmidi_updateobjects(p, isinput);
}

void set_offset(t_midiportinfo *p, qlong offset, bool isinput) {
    if (!p)
        return;
    p->offset = int16_t(offset);
    sysmidi_updateobjects(p, isinput);
}

// Call this after p->enabled has its new value: the driver compares that with `previous` to see a
// change. With alsamidi, previous 0 and enabled 1 connects the source, while 1 and 1 does nothing.
// The number travels in a pointer-sized argument, and drivers without the method are passed over.
void tell_driver_enable(t_midiportinfo *p, qlong previous) {
    if (p->driver && object_getmethod(p->driver, gensym("portenable")))
        object_method(p->driver, gensym("portenable"), p, reinterpret_cast<void *>(previous));
}

} // namespace

void port_setletter(t_midiportinfo *p, qlong letter) {
    if (p)
        set_letter(p, letter, p->isinput);
}

void port_setoffset(t_midiportinfo *p, qlong offset) {
    if (p)
        set_offset(p, offset, p->isinput);
}

void port_setenabled(t_midiportinfo *p, bool on) {
    if (!p)
        return;
    // The old value has to be read before the store, since the driver is told both.
    const qlong previous = p->enabled;
    p->enabled = on ? 1 : 0;
    tell_driver_enable(p, previous);
    sysmidi_updateobjects(p, p->isinput);
}

void port_setmapping(t_midiportinfo *p, bool on) {
    LayerState *state = layer_state();
    if (!p || !state)
        return;
    // mappedoutputs counts the output ports with mapping on, so it moves only on a real change.
    // Switching an output on twice adds 1 once; without the comparison the count would drift away
    // from the flags. Inputs are never counted.
    if (!p->isinput && char(on) != p->mappingenabled)
        state->mappedoutputs += on ? 1 : -1;
    p->mappingenabled = on ? 1 : 0;
    sysmidi_updateobjects(p, p->isinput);
}

namespace {

// The arguments are a direction word, an index and a letter number: "innum 2 3" asks for letter c
// on the input port of index 2. Any first word other than "innum" means an output.
void layer_abbrev(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 3)
        return;
    const bool in = is_input_word(argv);
    set_letter(sysmidi_indextoport(atom_getlong(argv + 1), in), atom_getlong(argv + 2), in);
}

void layer_offset(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 3)
        return;
    const bool in = is_input_word(argv);
    set_offset(sysmidi_indextoport(atom_getlong(argv + 1), in), atom_getlong(argv + 2), in);
}

// Takes the same three arguments as layer_abbrev, but the second is the port's name instead of its
// index.
void layer_portabbrev(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 3)
        return;
    const bool in = is_input_word(argv);
    set_letter(named_port(argv + 1, in), atom_getlong(argv + 2), in);
}

void layer_portoffset(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 3)
        return;
    const bool in = is_input_word(argv);
    set_offset(named_port(argv + 1, in), atom_getlong(argv + 2), in);
}

void layer_portenable(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 2)
        return;
    // Here the direction is an optional last number instead of a leading word: absent or 0 means
    // an input, anything else an output.
    const bool in = !(argc > 2 && atom_getlong(argv + 2));
    t_midiportinfo *p = named_port(argv, in);
    if (!p)
        return;
    port_setenabled(p, atom_getlong(argv + 1) != 0);
}

void layer_mappingenable(Layer *x, symbol *, qlong argc, atom *argv) {
    if (!serving(x) || argc < 2)
        return;
    const bool in = !(argc > 2 && atom_getlong(argv + 2));
    t_midiportinfo *p = named_port(argv, in);
    if (!p)
        return;
    port_setmapping(p, atom_getlong(argv + 1) != 0);
}

// The arguments are index and state, and the direction comes from which of the two wrappers
// called. The driver is told as in port_setenabled, but the objects are not updated from here.
void enable_index(Layer *x, qlong argc, atom *argv, bool isinput) {
    if (!serving(x) || argc < 2)
        return;
    t_midiportinfo *p = sysmidi_indextoport(atom_getlong(argv), isinput);
    if (!p)
        return;
    const qlong previous = p->enabled;
    p->enabled = atom_getlong(argv + 1) ? 1 : 0;
    tell_driver_enable(p, previous);
}

void layer_enable(Layer *x, symbol *, qlong argc, atom *argv) { enable_index(x, argc, argv, true); }
void layer_outenable(Layer *x, symbol *, qlong argc, atom *argv) {
    enable_index(x, argc, argv, false);
}

// Answers both "inportinfo" and "outportinfo". The second argument names the receiver, reached
// through the object bound to that symbol; if nothing is bound, no answer is sent.
void port_info(Layer *x, symbol *s, qlong argc, atom *argv) {
    const bool in = s == gensym("inportinfo");
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    t_midiportinfo *p = named_port(argv, in);
    if (!p) {
        object_error(&x->ob, "sysmidi: %s: no port %s", s->name, atom_getsym(argv)->name);
        return;
    }
    object *to = atom_getsym(argv + 1)->thing;
    if (!to)
        return;
    auto *d = reinterpret_cast<t_mididriver *>(p->driver);
    atom info[8];
    atom_setsym(info, p->name);
    // A port without a named driver still fills this place with an empty symbol, so the receiver
    // can count on eight items in a fixed order.
    atom_setsym(info + 1, d && d->name ? d->name : gensym(""));
    atom_setlong(info + 2, p->id);
    atom_setlong(info + 3, p->letter);
    atom_setlong(info + 4, p->offset);
    atom_setlong(info + 5, p->enabled);
    atom_setlong(info + 6, p->bymessage);
    atom_setlong(info + 7, p->mappingenabled);
    typedmess(to, gensym("infolist"), 8, info);
}

bool port_words(Layer *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 1) {
        object_error(&x->ob, "sysmidi: %s: missing arguments", s->name);
        return false;
    }
    if (atom_gettype(argv) != ATOM_SYM) {
        object_error(&x->ob, "sysmidi: %s: bad arguments", s->name);
        return false;
    }
    return true;
}

// Asks the driver to make a port, as "createinport"/"createoutport" do.
void ask_driver_create(Layer *x, t_mididriver *d, symbol *s, qlong argc, atom *argv) {
    if (!has_method(d, s->name)) {
        object_error(&x->ob, "sysmidi: %s: %s does not support dynamic port creation", s->name,
                     d->name ? d->name->name : "");
        return;
    }
    // The driver gets the whole message under the same selector, including a driver name if the
    // sender gave one.
    typedmess(&d->ob, s, int16_t(argc), argv);
}

void layer_createport(Layer *x, symbol *s, qlong argc, atom *argv) {
    if (!port_words(x, s, argc, argv))
        return;
    const bool in = s == gensym("createinport");
    symbol *name = atom_getsym(argv);
    if (sysmidi_nametoport(name, in)) {
        object_error(&x->ob, "sysmidi: %s: port %s already exists", s->name, name->name);
        return;
    }
    // The second argument chooses the driver; when it is missing or not a symbol, the default
    // driver class is used.
    symbol *drivername = argc >= 2 && atom_gettype(argv + 1) == ATOM_SYM
                             ? atom_getsym(argv + 1)
                             : gensym(default_driver_class().c_str());
    t_mididriver *d = find_driver(*x->state, drivername);
    if (!d) {
        object_error(&x->ob, "sysmidi: %s: no driver %s", s->name, drivername->name);
        return;
    }
    ask_driver_create(x, d, s, argc, argv);
}

// A preference file's line for a port made by message: the driver whose
// file is being read makes it again.
void layer_createport_line(Layer *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 2 || atom_gettype(argv + 1) != ATOM_SYM) {
        object_error(&x->ob, "sysmidi: %s: bad arguments", s->name);
        return;
    }
    const bool in = is_input_word(argv);
    // The driver is whatever "#MD" is bound to at this moment, and its name must also be found
    // among the layer's drivers.
    auto *d = reinterpret_cast<t_mididriver *>(gensym("#MD")->thing);
    if (!d || !x->state || !find_driver(*x->state, d->name)) {
        object_error(&x->ob, "sysmidi: %s: no driver", s->name);
        return;
    }
    // A port that already exists is passed over quietly, so reading the same line again does no
    // harm.
    if (sysmidi_nametoport(atom_getsym(argv + 1), in))
        return;
    // The direction word becomes the selector and only the port name goes along: "innum X" reaches
    // the driver as "createinport X".
    ask_driver_create(x, d, gensym(in ? "createinport" : "createoutport"), 1, argv + 1);
}

void layer_deleteport(Layer *x, symbol *s, qlong argc, atom *argv) {
    if (!port_words(x, s, argc, argv))
        return;
    const bool in = s == gensym("deleteinport");
    t_midiportinfo *p = named_port(argv, in);
    if (!p) {
        object_error(&x->ob, "sysmidi: %s: no port %s", s->name, atom_getsym(argv)->name);
        return;
    }
    if (!has_method(p->driver, s->name)) {
        object_error(&x->ob, "sysmidi: %s: driver doesn't delete ports", s->name);
        return;
    }
    // The driver answers through this variable. It starts at 0, so a driver that leaves it
    // untouched counts as refusing.
    int16_t deleted = 0;
    object_method(p->driver, s, p, reinterpret_cast<void *>(qlong(in)), &deleted);
    if (!deleted) {
        object_error(&x->ob, "sysmidi: %s: port %s cannot be deleted", s->name, p->name->name);
        return;
    }
    // sysmidi_deletemarked works on marked ports, so the mark must be set first.
    p->deleted = 1;
    sysmidi_deletemarked(in);
}

void pass_to_driver(object *driver, symbol *s, short argc, atom *argv) {
    typedmess(driver, s, argc, argv);
}

// The first argument is the selector for the drivers and the rest are its arguments. Each driver
// with such a method gets the message through defer; the others are skipped without an error.
void layer_driver(Layer *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(&x->ob, "sysmidi_driver: bad message");
        return;
    }
    sysmidi_openports(nullptr);
    symbol *selector = atom_getsym(argv);
    for (t_mididriver *d : x->state->drivers)
        if (has_method(d, selector->name))
            defer(d, reinterpret_cast<deferfn>(pass_to_driver), selector, short(argc - 1),
                  argv + 1);
}

void layer_autosetup(Layer *x) {
    if (!x->state)
        return;
    std::lock_guard<std::mutex> hold(x->state->lists);
    for (PortList *list : {&x->state->inports, &x->state->outports}) {
        qlong n = 0;
        for (t_midiportinfo *p : *list) {
            // Letters run out after 26 ports but offsets go on. The first port gets letter 1 and
            // offset 0, the 26th letter 26 and offset 400, the 27th no letter and offset 416. The
            // increment sits in the second line, so both lines see the same n. Counting restarts
            // for outputs, so an input and an output may share a letter.
            p->letter = int16_t(n < 26 ? n + 1 : 0);
            p->offset = int16_t(16 * n++);
        }
    }
}

// The window is invalidated only after layer_autosetup has returned and let go of the list lock.
void layer_autosetup_shown(Layer *x) {
    layer_autosetup(x);
    midisetup_invalidate();
}

void open_later(Layer *, symbol *, short, atom *) { sysmidi_setup(); }

// The window is made on the main thread, whoever asks.
void layer_open(Layer *x) { defer(x, reinterpret_cast<deferfn>(open_later), nullptr, 0, nullptr); }

void layer_revert(Layer *x) { object_post(&x->ob, "sysmidi: revert"); }

void layer_systemsetup(Layer *x) {
    for (t_mididriver *d : x->state->drivers)
        if (has_method(d, "setupdialog"))
            object_method(d, gensym("setupdialog"));
}

// Drivers report here, as alsamidi does when its port list has changed, and the news goes on as
// "sysmidi_changed". Other messages are ignored.
void layer_notify(Layer *x, symbol *, symbol *message, void *, void *) {
    if (message == gensym("driverchanged"))
        object_notify(x, gensym("sysmidi_changed"), nullptr);
}

void layer_nothing(Layer *) {}

// Hands out the layer's own list, not a copy, and takes no lock while doing so. Null when there is
// no state.
void *layer_getinports(Layer *x) { return x->state ? &x->state->inports : nullptr; }
void *layer_getoutports(Layer *x) { return x->state ? &x->state->outports : nullptr; }

void layer_adddriver(Layer *x, symbol *, object *driver) {
    if (driver && x->state)
        add_driver(x, reinterpret_cast<t_mididriver *>(driver));
}

} // namespace

void port_messages_add(qorclass *c) {
    class_addmethod(c, as_method(layer_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(layer_autosetup_shown), "autosetup", 0);
    class_addmethod(c, as_method(layer_revert), "revert", 0);
    class_addmethod(c, as_method(layer_systemsetup), "systemsetup", 0);
    class_addmethod(c, as_method(layer_nothing), "pclose", 0);
    class_addmethod(c, as_method(layer_open), "open", 0);
    class_addmethod(c, as_method(layer_nothing), "driverselect", ATOM_GIMME, 0);
    // One signature for all the entries lets a single loop register them; a new settings message
    // needs only a line here.
    static const struct {
        const char *name;
        void (*fn)(Layer *, symbol *, qlong, atom *);
    } settings[] = {{"abbrev", layer_abbrev},         {"offset", layer_offset},
                    {"portabbrev", layer_portabbrev}, {"portoffset", layer_portoffset},
                    {"portenable", layer_portenable}, {"mappingenable", layer_mappingenable},
                    {"enable", layer_enable},         {"outenable", layer_outenable}};
    for (const auto &entry : settings)
        class_addmethod(c, as_method(entry.fn), entry.name, ATOM_GIMME, 0);
    // From here on, pairs of selectors share a handler that compares its selector with the input
    // form. A name changed here must change there too, or inputs would be handled as outputs.
    class_addmethod(c, as_method(port_info), "inportinfo", ATOM_GIMME, 0);
    class_addmethod(c, as_method(port_info), "outportinfo", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_createport), "createinport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_createport), "createoutport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_createport_line), "createport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_deleteport), "deleteinport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_deleteport), "deleteoutport", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_driver), "driver", ATOM_GIMME, 0);
    class_addmethod(c, as_method(layer_getinports), "getinports", ATOM_CANT, 0);
    class_addmethod(c, as_method(layer_getoutports), "getoutports", ATOM_CANT, 0);
    class_addmethod(c, as_method(layer_adddriver), "adddriver", ATOM_CANT, 0);
}

} // namespace qor::midi
