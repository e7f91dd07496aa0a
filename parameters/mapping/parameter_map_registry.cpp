/*
** parameters/mapping/parameter_map_registry.cpp
** The source registry: the one "parameter_map_global" object, the source
** types registered with it ("midi", then "key") and their records, in
** registration order, which is the order of every loop over the types.
** It listens to the application's key-event notifier and turns presses
** and releases into key source events.
*/
#include "parameters/mapping/mapping_sources.h"
#include "parameters/mapping/parameter_map_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/live.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <atomic>
#include <mutex>

namespace qor::mapping {

namespace {

// Sources are registered on the main thread and never go; events on any
// thread read the published ones without a lock.
constexpr int k_max_sources = 32;
parameter_map_source *g_sources[k_max_sources] = {};
std::atomic<int> g_source_count{0};
std::mutex g_register_lock;
int g_other_count = 0;

constexpr double k_other_colours[9][3] = {
    {1, 0, 0},     {0, 1, 0},     {0, 0, 1},     {1, 1, 0},     {1, 0, 1},
    {0, 1, 1},     {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 1},
};

struct Registry {
    object ob;
    object *midi;
    object *key;
    bool listening;
};
Registry *g_registry = nullptr;

qorclass *source_record_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("parameter_map_source", nullptr, nullptr,
                                sizeof(parameter_map_source), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void colour_of(parameter_map_source *x) {
    int host = x->srctype == syms().midi ? 15 : x->srctype == syms().key ? 14 : -1;
    if (host >= 0) {
        jrgba c{};
        live_default_color_rgba(&c, host);
        x->red = c.red;
        x->green = c.green;
        x->blue = c.blue;
        return;
    }
    const double *rgb = k_other_colours[g_other_count++ % 9];
    x->red = rgb[0];
    x->green = rgb[1];
    x->blue = rgb[2];
}

// A method found by name, as the function type it is.
// The object's own method of that name, or null (the lookup answers a
// stub that returns false for a name the class lacks).
template <class F> F as_fn(method m) {
    return m && m != method_false ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(m)) : nullptr;
}

parameter_map_source *source_new(object *owner, symbol *srctype, uint32_t flags) {
    if (!owner || !srctype || !srctype->name[0])
        return nullptr;
    auto readable = as_fn<parameter_map_readable_fn>(object_getmethod(owner, gensym("getreadablename")));
    auto typed = as_fn<parameter_map_typed_fn>(object_getmethod(owner, gensym("setreadablename")));
    if (!readable || !typed)
        return nullptr;
    auto *x = static_cast<parameter_map_source *>(object_alloc(source_record_class()));
    if (!x)
        return nullptr;
    x->owner = owner;
    x->srctype = srctype;
    x->getreadablename = readable;
    x->setreadablename = typed;
    x->custommap = as_fn<parameter_map_custommap_fn>(object_getmethod(owner, gensym("custommap")));
    x->isequal = as_fn<parameter_map_isequal_fn>(object_getmethod(owner, gensym("isequal")));
    x->flags = flags;
    colour_of(x);
    return x;
}

// The key-event notifier's words: character, key code, modifiers, and
// the program's own code (negative for the keys of the key-name table,
// else the character the key types).
void key_notice(symbol *message, const qlong *words) {
    if (!words)
        return;
    const qlong code = words[3] != 0 ? words[3] : words[0];
    parameter_map_source_key_newevent_keycode(code, words[2] & 15, message == syms().key);
}

void *registry_notify(Registry *, symbol *, symbol *message, void *, void *data) {
    if (message == syms().key || message == syms().keyup)
        key_notice(message, static_cast<const qlong *>(data));
    return nullptr;
}

void listen_to_keys() {
    if (!g_registry || g_registry->listening)
        return;
    if (object *notifier = static_cast<object *>(gensym("##eventnotifier##")->thing)) {
        object_attach_byptr_register(g_registry, notifier, gensym("nobox"));
        g_registry->listening = true;
    }
}

void make_registry();

parameter_map_source *find_source(symbol *srctype) {
    const int n = g_source_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; i++)
        if (g_sources[i]->srctype == srctype)
            return g_sources[i];
    return nullptr;
}

} // namespace

parameter_map_source *source_of(symbol *srctype) {
    registry_init();
    return find_source(srctype);
}

qlong type_count() {
    registry_init();
    return g_source_count.load(std::memory_order_acquire);
}

symbol *type_at(qlong index) {
    return index >= 0 && index < type_count() ? g_sources[index]->srctype : nullptr;
}

object *registry_object() {
    registry_init();
    listen_to_keys();
    return g_registry ? &g_registry->ob : nullptr;
}

qerr register_source(object *owner, symbol *srctype, uint32_t flags) {
    std::lock_guard<std::mutex> hold(g_register_lock);
    const char *name = srctype ? srctype->name : "";
    if (srctype && find_source(srctype)) {
        error("parameter mapping source %s already registered", name);
        return -1;
    }
    const int n = g_source_count.load();
    parameter_map_source *x = n < k_max_sources ? source_new(owner, srctype, flags) : nullptr;
    if (!x) {
        error("could not register parameter mapping source %s: invalid arguments", name);
        return -1;
    }
    g_sources[n] = x;
    g_source_count.store(n + 1, std::memory_order_release);
    return 0;
}

void registry_init() {
    static std::once_flag once;
    std::call_once(once, make_registry);
}

namespace {
void make_registry() {
    qorclass *c = class_new("parameter_map_global", nullptr, nullptr, sizeof(Registry), nullptr, 0);
    class_addmethod(c, qor::as_method(registry_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    auto *r = static_cast<Registry *>(object_alloc(c));
    if (!r)
        return;
    r->midi = static_cast<object *>(object_alloc(midi_source_class()));
    r->key = static_cast<object *>(object_alloc(key_source_class()));
    g_registry = r;
    register_source(r->midi, syms().midi, PARAMETER_MAP_FLAGS_CONTINUOUS);
    register_source(r->key, syms().key, PARAMETER_MAP_FLAGS_SWITCH);
    listen_to_keys();
}
} // namespace

} // namespace qor::mapping

extern "C" {

qerr parameter_map_global_doregister(object *, object *owner, symbol *srctype, qlong flags) {
    qor::mapping::registry_init();
    return qor::mapping::register_source(owner, srctype, uint32_t(flags));
}

symbol *parameter_map_getreadablename(symbol *srctype, symbol *srcname) {
    parameter_map_source *s = qor::mapping::source_of(srctype);
    return s ? s->getreadablename(s->owner, srcname) : nullptr;
}

symbol *parameter_map_readablesrcname_fromsrcname(symbol *srctype, symbol *srcname) {
    symbol *r = parameter_map_getreadablename(srctype, srcname);
    return r ? r : srcname;
}

symbol *parameter_map_setreadablename(symbol *srctype, symbol *text) {
    parameter_map_source *s = qor::mapping::source_of(srctype);
    return s ? s->setreadablename(s->owner, text) : nullptr;
}

qlong parameter_map_isequal(symbol *srctype, symbol *stored, symbol *incoming) {
    parameter_map_source *s = qor::mapping::source_of(srctype);
    if (s && s->isequal)
        return s->isequal(s->owner, stored, incoming) ? 1 : 0;
    return stored == incoming;
}

} // extern "C"
