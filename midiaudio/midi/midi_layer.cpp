/*
** midiaudio/midi/midi_layer.cpp
** The layer's life: made at start-up with the drivers it finds, freed by
** a quit task. Drivers are objects made by class name; while one is
** made, "#SM_DI" names the layer so its constructor can find it.
*/
#include "midiaudio/midi/midi_layer.h"

#include "midiaudio/drivers/alsamidi.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace qor::midi {
namespace {

// Finds, creates and owns the MIDI drivers behind one global layer object, and passes open, stop
// and send requests on to them. sysmidi_init registers the class once, makes the layer, then tries
// the driver files of a "mididrivers" folder, and turns to the built-in default class when none is
// accepted. An accepted driver is set up, joins the layer's list and then reads its saved
// settings. The entry points start from g_layer, which is null before start-up and again once the
// layer is freed. Both ways of freeing, the quit task and layer_free, end in layer_object_free.
Layer *g_layer = nullptr;
int16_t g_driver_folder = 0;
qorclass *g_layer_class = nullptr;

void make_layer_class();

// Acts only on the current layer. Freeing clears g_layer, so a second request finds no match and
// does nothing.
void free_layer_now(Layer *x) {
    if (x && x == g_layer)
        object_free(x);
}

bool g_quitting = false; // the quit task runs: it is not taken off its list

void quit_free(void *x) {
    g_quitting = true;
    free_layer_now(static_cast<Layer *>(x));
    g_quitting = false;
}

// Drivers live in "nobox", where making an object by name loads no file:
// a driver file is loaded here first. The loader's path is given back at
// once, or the next box made anywhere would be looked for in this folder.
bool load_driver_file(const char *filename, const char *classname, uint32_t type, int16_t path) {
    // A class already registered counts as loaded, so its file is not opened again.
    if (class_findbyname(gensym("nobox"), gensym(classname)))
        return true;
    loader_setpath(type, path);
    const bool loaded = external_load(filename, path, gensym(classname)) == QERR_NONE;
    loader_setpath(0, 0);
    // A file that loads but registers no class under the expected name still counts as a failure.
    return loaded && class_findbyname(gensym("nobox"), gensym(classname));
}

// A driver must pass three gates: its class exists, an object can be made, and after
// "mididriverinfo" its usable flag is set. One that fails is freed here; one that passes belongs
// to state->drivers and is freed with the layer. A zero path means a built-in class, so no file is
// loaded.
bool try_driver(Layer *x, const char *filename, const char *classname, uint32_t type,
                int16_t path) {
    if (path ? !load_driver_file(filename, classname, type, path)
             : !class_findbyname(gensym("nobox"), gensym(classname)))
        return false; // no driver class, or a built-in driver this build does not have
    symbol *di = gensym("#SM_DI");
    di->thing = &x->ob;
    auto *driver = static_cast<t_mididriver *>(
        object_new_typed(gensym("nobox"), gensym(classname), 0, nullptr));
    // Cleared before the result is even checked, so the name is bound only while the constructor
    // runs.
    di->thing = nullptr;
    if (!driver)
        return false;
    if (!has_method(driver, "mididriverinfo")) {
        object_free(driver);
        return false;
    }
    object_method(driver, gensym("mididriverinfo"));
    if (!driver->usable) {
        object_free(driver);
        return false;
    }
    add_driver(x, driver);
    return true;
}

// The first root holding the folder wins, so the order of this list is the order of preference. A
// root of 0 is skipped, which is how an unset drivers_parent_folder drops out.
int16_t find_drivers_folder() {
    for (int16_t root :
         {drivers_parent_folder(), path_getapppath(), path_resourcespath(), path_getsupportpath()}) {
        int16_t sub = 0;
        if (root && path_getpath(root, "mididrivers", &sub) == QERR_NONE && sub)
            return sub;
    }
    return 0;
}

bool load_folder(Layer *x, int16_t folder) {
    t_folder_iterator *it = path_openfolder(folder);
    if (!it)
        return false;
    bool any = false;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    while (path_foldernextfile(it, &type, name, 0)) {
        if (type != FOURCC('i', 'L', 'a', 'X'))
            continue;
        char classname[PATH_FILENAME_MAX];
        // The class name is the file name up to its last dot: "a.b.c" gives "a.b". strncpy leaves
        // no terminator when it fills the buffer, hence the explicit one.
        std::strncpy(classname, name, sizeof classname - 1);
        classname[sizeof classname - 1] = '\0';
        if (char *dot = std::strrchr(classname, '.'))
            *dot = '\0';
        // The call stands left of the ||, so later drivers are still tried after one has
        // succeeded.
        any = try_driver(x, name, classname, type, folder) || any;
    }
    path_closefolder(it);
    return any;
}

Layer *make_layer() {
    auto *x = static_cast<Layer *>(object_alloc(g_layer_class));
    if (!x)
        return nullptr;
    x->state = new LayerState;
    if (!ring_open(x->state->ring)) {
        delete x->state;
        // With state null, the free method skips its teardown and does not touch the state just
        // deleted.
        x->state = nullptr;
        object_free(x);
        return nullptr;
    }
    x->inchans = x->outchans = 16;
    // A fresh unique name is never held: registration keeps x itself.
    x = static_cast<Layer *>(object_register(gensym("nobox"), symbol_unique(), x));
    if (!x)
        return nullptr;
    // g_layer and "#SM" must be set before a driver is tried: ports are created through
    // layer_state(), and a preference file's port lines are addressed to "#SM".
    g_layer = x;
    gensym("#SM")->thing = &x->ob;
    quittask_install(quit_free, x);
    return x;
}

void layer_object_free(Layer *x) {
    if (!g_quitting)
        quittask_remove2(quit_free, x);
    if (x->state) {
        // The layer is unhooked from g_layer, its own field and "#SM" before anything is
        // destroyed. Code reached while a driver is being freed then gets null from layer_state()
        // instead of lists that are going away.
        if (x == g_layer)
            g_layer = nullptr;
        LayerState *state = x->state;
        x->state = nullptr;
        if (gensym("#SM")->thing == &x->ob)
            gensym("#SM")->thing = nullptr;
        for (t_mididriver *d : state->drivers)
            object_free(d);
        // Port records go after the drivers, which may refer to them until they are freed. Retired
        // ports are in neither direction's list, so they need their own pass.
        for (PortList *list : {&state->inports, &state->outports, &state->retired})
            for (t_midiportinfo *p : *list)
                sysmem_freeptr(p);
        ring_close(state->ring);
        delete state;
    }
}

void make_layer_class() {
    qorclass *c = class_new("sysmidi", nullptr, as_method(layer_object_free), sizeof(Layer),
                            nullptr, 0);
    class_obexoffset_set(c, offsetof(Layer, obex));
    port_messages_add(c);
    class_register(gensym("nobox"), c);
    g_layer_class = c;
}

} // namespace

Layer *instance() { return g_layer; }
// Callers must test for null. The lists mutex is not taken here or in port_list; that is left to
// the caller.
LayerState *layer_state() { return g_layer ? g_layer->state : nullptr; }
PortList &port_list(LayerState &state, bool isinput) {
    return isinput ? state.inports : state.outports;
}

// Returned by reference, so another class name can be put in before sysmidi_init reads it.
std::string &default_driver_class() {
    static std::string name = "alsamidi";
    return name;
}

int16_t driver_folder() { return g_driver_folder; }

int16_t &drivers_parent_folder() {
    static int16_t folder = 0;
    return folder;
}

void layer_free() { free_layer_now(g_layer); }

bool has_method(void *x, const char *name) {
    return x && object_getmethod(x, gensym(name)) != nullptr;
}

// Case is ignored, and a null name on either side matches nothing.
t_mididriver *find_driver(LayerState &state, symbol *name) {
    for (t_mididriver *d : state.drivers)
        if (d->name && name && strcasecmp(d->name->name, name->name) == 0)
            return d;
    return nullptr;
}

// Setup comes first so that ports made during it are already listed when the preference lines
// naming them are read.
void add_driver(Layer *x, t_mididriver *driver) {
    object_method(driver, gensym("setup"), x);
    x->state->drivers.push_back(driver);
    read_preferences(driver);
}

} // namespace qor::midi

using namespace qor::midi;

extern "C" {

void sysmidi_init(void) {
    static std::once_flag once;
    std::call_once(once, make_layer_class);
    // Runs before the default driver is tried, since a built-in driver is only looked up by class
    // name and not loaded.
    alsamidi_initclass();
    if (g_layer)
        return;
    Layer *x = make_layer();
    if (!x)
        return;
    int16_t folder = find_drivers_folder();
    // A folder that yields no usable driver is treated like no folder at all. When the default
    // driver serves instead, the application's folder is recorded as the drivers' folder.
    if (!(folder && load_folder(x, folder))) {
        folder = 0;
        if (try_driver(x, nullptr, default_driver_class().c_str(), 0, 0))
            folder = path_getapppath();
    }
    // The layer stays in place without drivers, so a later call returns early and does not search
    // again.
    if (x->state->drivers.empty()) {
        error("No midi driver folder or default driver");
        return;
    }
    g_driver_folder = folder;
    // Sixteen channels for each port: two inputs give 32. This replaces the 16 set when the layer
    // was made.
    x->inchans = int16_t(16 * x->state->inports.size());
    x->outchans = int16_t(16 * x->state->outports.size());
}

void sysmidi_stop(void) {
    if (!g_layer)
        return;
    // All settings are written before the first driver is told to stop, so what is saved is the
    // port lists as they stood with every driver still running.
    for (t_mididriver *d : g_layer->state->drivers)
        write_preferences(d);
    for (t_mididriver *d : g_layer->state->drivers)
        object_method(d, gensym("stop"));
}

object *sysmidi_getinstance(void) { return g_layer ? &g_layer->ob : nullptr; }

qlong sysmidi_hasdriver(void) { return g_layer && !g_layer->state->drivers.empty(); }

qlong sysmidi_usingdriver(void) { return sysmidi_hasdriver(); }

void sysmidi_sendbytes(t_midiportinfo *port, qlong count, qlong b1, qlong b2, qlong b3) {
    if (!g_layer || !port || !port->driver)
        return;
    // The cast relies on the object header being at the start of t_mididriver. A driver with no
    // send function drops the bytes silently.
    auto *driver = reinterpret_cast<t_mididriver *>(port->driver);
    if (driver->send)
        driver->send(port->driver, port, count, b1, b2, b3);
}

void sysmidi_openports(object *requester) {
    if (!g_layer || g_layer->state->portsopened)
        return;
    // A requester turned away here leaves portsopened false, so a later call can still open the
    // ports. A null requester skips this test.
    if (requester && object_attr_getlong(requester, gensym("plugcontext")) != 2)
        return;
    // Set before the drivers are told, so a call made from within "openports" returns at once.
    g_layer->state->portsopened = true;
    for (t_mididriver *d : g_layer->state->drivers)
        object_method(d, gensym("openports"));
}

} // extern "C"
