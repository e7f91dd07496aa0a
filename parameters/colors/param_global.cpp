/*
** parameters/colors/param_global.cpp
** The host-colour object: one instance holding the colours the Rira host
** reports by name, and the register of class colour attributes that
** follow one of the host's 42 colours. When the host reports colours, each
** registered attribute's default follows, in the object defaults or, for
** registrations with flag bit 0, in a style that overrides them.
*/
#include "parameters/colors/param_global.h"
#include "parameters/colors/host_colors.h"

#include "core/classes/class_record.h"
#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/post.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace {

using qor::colors::kHostColorCount;
using qor::colors::kHostColors;
using qor::colors::default_of;

// Takes colours in as a dictionary, from the colors_changed message or from
// param_global_initializecolors, stores them by name in current, then pushes them to the
// attributes listed in registrations. Registering makes the instance when there is none, so a
// class may register before or after the first colours arrive. Lookups through
// object_parameter_color_get try current first and the built-in table second. The parts meet in
// g_instance, which param_global_free_colors takes down together with the tables, defaults and
// style it holds.
struct param_global {
    object ob;
    hashtab *current;       // colour name to a jrgba block
    hashtab *registrations; // defaults key to a Registration block
    object *defaults;
    t_style *style; // the override, made on the first flag-bit-0 registration
};

// One attribute that follows a colour. Bit 0 of flags picks the style override; with it clear the
// colour goes to the object defaults.
struct Registration {
    symbol *classname;
    symbol *attrname;
    symbol *colorname;
    qlong flags;
};
static_assert(sizeof(Registration) == 32);

// The class outlives the instance: param_global_free_colors resets g_instance but leaves g_class,
// so a later param_global_new does not register the class twice.
qorclass *g_class = nullptr;
param_global *g_instance = nullptr;

symbol *S(const char *s) { return gensym(s); }

// Leaves out untouched when it returns false, so object_parameter_color_get can go on to the
// built-in table. It also returns false while there is no instance.
bool reported(symbol *name, jrgba *out) {
    void *found = nullptr;
    if (!g_instance || !g_instance->current || !name ||
        hashtab_lookup(g_instance->current, name, &found) != QERR_NONE || !found)
        return false;
    *out = *static_cast<jrgba *>(found);
    return true;
}

void four_floats(const jrgba &c, atom out[4]) {
    atom_setfloat(out, c.red);
    atom_setfloat(out + 1, c.green);
    atom_setfloat(out + 2, c.blue);
    atom_setfloat(out + 3, c.alpha);
}

// Made on demand, so getstyleoverride answers null until a registration with flag bit 0 has needed
// it. If style_new fails, the field stays null and the next call tries again.
t_style *style_override(param_global *x) {
    if (!x->style) {
        x->style = style_new(S("param_global_style"));
        if (x->style)
            object_attr_setsym(x->style, S("parentstyle"), S("global"));
    }
    return x->style;
}

void follow_in_style(param_global *x, const Registration &r, const jrgba &c) {
    t_style *style = style_override(x);
    if (!style)
        return;
    atom v[4];
    four_floats(c, v);
    style_setvalueof(style, r.attrname, S("default"), 4, v);
    object_attr_setinherited(reinterpret_cast<object *>(style), r.attrname, 0, 0);
}

// The key is the symbol defaults_sym made from the class and attribute names. It serves both as
// the key in registrations and as the attribute name set on the defaults object, which is why
// update_registrations can pass its table key straight in.
void follow_in_defaults(param_global *x, const Registration &r, symbol *key, const jrgba &c) {
    if (!x->defaults)
        return;
    defaults_initnameddefault(x->defaults, r.classname, r.attrname);
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    object_attr_setdouble_array(x->defaults, key, 4, v);
}

// A name already present has its block overwritten in place, so the table keeps one block per
// name. A new block belongs to the table only once the store succeeds; on failure it is freed here
// and the colour is dropped. Names outside the built-in 42 are stored too.
void store_current(param_global *x, symbol *name, const jrgba &c) {
    void *found = nullptr;
    if (hashtab_lookup(x->current, name, &found) != QERR_NONE || !found) {
        found = sysmem_newptrclear(qlong{sizeof(jrgba)});
        if (!found || hashtab_store(x->current, name, found) != QERR_NONE) {
            if (found)
                sysmem_freeptr(found);
            return;
        }
    }
    *static_cast<jrgba *>(found) = c;
}

void update_registrations(param_global *x) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(x->registrations, &count, &keys) != QERR_NONE || count <= 0) {
        if (keys)
            sysmem_freeptr(keys);
        return;
    }
    // The early return above comes before this call and the loop leaves only by running out, so
    // each begin meets its end.
    defaults_update_transaction_begin(x->defaults);
    for (qlong i = 0; i < count; i++) {
        void *found = nullptr;
        if (hashtab_lookup(x->registrations, keys[i], &found) != QERR_NONE || !found)
            continue;
        const Registration r = *static_cast<Registration *>(found);
        // A registration for a name outside the 42 is passed over without a message; the post
        // below is for a built-in name that has no stored colour yet.
        if (param_global_colorname_to_index(r.colorname) < 0)
            continue;
        jrgba c;
        if (!reported(r.colorname, &c)) {
            cpost("missing colorname in ColorsChanged(): %s\n", r.colorname->name);
            continue;
        }
        if (r.flags & 1)
            follow_in_style(x, r, c);
        else
            follow_in_defaults(x, r, keys[i], c);
    }
    defaults_update_transaction_end(x->defaults);
    sysmem_freeptr(keys);
}

// Stores the whole dictionary before touching any registration, so the update sees the complete
// new set. Names absent from the dictionary keep their earlier colour, since current is not
// emptied: a report holding just lcd_bg changes one entry, yet every registration is gone through
// again.
void *global_colors_changed(param_global *x, dictionary *d) {
    if (!x->current || !d)
        return nullptr;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) == QERR_NONE) {
        const jrgba black = {0, 0, 0, 1};
        for (qlong i = 0; i < count; i++) {
            jrgba c = black;
            if (dictionary_getdefjrgba(d, keys[i], &c, &black) == QERR_NONE)
                store_current(x, keys[i], c);
        }
        if (keys)
            dictionary_freekeys(d, count, keys);
    }
    if (x->registrations && hashtab_getsize(x->registrations) > 0)
        update_registrations(x);
    return nullptr;
}

void *global_index_to_colorname(param_global *, qlong index) {
    return index >= 0 && index < kHostColorCount ? S(kHostColors[index].name) : nullptr;
}
// The index travels in the pointer itself, so callers must cast it back to an integer. Null means
// index 0, surface_bg, and not a failed search, which gives -1.
void *global_colorname_to_index(param_global *, symbol *name) {
    return reinterpret_cast<void *>(param_global_colorname_to_index(name));
}
void *global_getdefaults(param_global *x) { return x->defaults; }
void *global_getstyleoverride(param_global *x) { return x->style; }

} // namespace

extern "C" {

// The one instance lives until the parameters are freed; its class frees
// nothing of it.
void param_global_free(object *) {}

void param_global_init(void) {
    if (g_class)
        return;
    using qor::as_method;
    qorclass *c = class_new("param_global", nullptr, as_method(param_global_free), sizeof(param_global),
                            nullptr, 0);
    class_addmethod(c, as_method(global_colors_changed), "colors_changed", ATOM_CANT, 0);
    class_addmethod(c, as_method(global_index_to_colorname), "index_to_colorname", ATOM_CANT, 0);
    class_addmethod(c, as_method(global_colorname_to_index), "colorname_to_index", ATOM_CANT, 0);
    class_addmethod(c, as_method(global_getdefaults), "getdefaults", ATOM_CANT, 0);
    class_addmethod(c, as_method(global_getstyleoverride), "getstyleoverride", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    g_class = c;
}

object *param_global_new(void) {
    if (g_instance)
        return &g_instance->ob;
    // Classes register their colours as they are made, possibly before
    // the parameter layer starts: the class is made on first use then.
    param_global_init();
    defaults_getinstance();
    auto *x = static_cast<param_global *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The raw-memory flag is set on this table as a whole, because store_current uses the plain
    // hashtab_store; registrations gets the flag with each store instead.
    x->current = hashtab_new(0);
    if (x->current)
        hashtab_flags(x->current, HASHTAB_RAWMEMORY);
    x->registrations = hashtab_new(0);
    x->defaults = defaults_new();
    x->style = nullptr;
    g_instance = x;
    S("param_global_instance")->thing = &x->ob;
    S("live_current_colors")->thing = x->current ? &x->current->t_ob : nullptr;
    return &x->ob;
}

// Comparing pointers is enough because gensym returns the same symbol for equal text. A null name
// fails the loop condition at once and gives -1.
qlong param_global_colorname_to_index(symbol *name) {
    for (qlong i = 0; name && i < kHostColorCount; i++)
        if (name == S(kHostColors[i].name))
            return i;
    return -1;
}

void param_global_register_default_color(qorclass *c, symbol *attrname, symbol *colorname,
                                         qlong flags) {
    auto *x = reinterpret_cast<param_global *>(param_global_new());
    symbol *key = x && x->registrations ? defaults_sym(c->c_sym, attrname) : nullptr;
    if (!key)
        return;
    auto *r = static_cast<Registration *>(sysmem_newptrclear(qlong{sizeof(Registration)}));
    if (!r)
        return;
    *r = Registration{c->c_sym, attrname, colorname, flags};
    // After a successful store the table holds r, and it is still read below; only a failed store
    // frees it here.
    if (hashtab_storeflags(x->registrations, key, r, HASHTAB_RAWMEMORY) != QERR_NONE) {
        sysmem_freeptr(r);
        return;
    }
    // A style registration gets its colour at once, built-in if none was reported. The starting
    // value matters for a name that is neither reported nor built in: it stays opaque black.
    if (flags & 1) {
        jrgba colour = {0, 0, 0, 1};
        object_parameter_color_get(nullptr, colorname, &colour);
        follow_in_style(x, *r, colour);
        return;
    }
    if (x->defaults)
        defaults_initnameddefault(x->defaults, c->c_sym, attrname);
    // Without a reported colour, the default exists but is given no colour here; the next
    // colours_changed pass sets it if the name is one of the 42.
    jrgba now;
    if (reported(colorname, &now))
        follow_in_defaults(x, *r, key, now);
}

void param_global_free_colors(void) {
    param_global *x = g_instance;
    if (!x)
        return;
    // Cleared first, so a colour lookup made while the parts are being freed finds no instance and
    // falls back to the built-in table.
    g_instance = nullptr;
    S("live_current_colors")->thing = nullptr;
    // The symbol is cleared only if it still points at this instance, so another object bound to
    // it is left alone.
    if (S("param_global_instance")->thing == &x->ob)
        S("param_global_instance")->thing = nullptr;
    if (x->registrations)
        object_free(x->registrations);
    if (x->current)
        object_free(x->current);
    if (x->defaults)
        object_free(x->defaults);
    if (x->style)
        object_free(x->style);
    // The class's destructor does nothing, so the members have to be freed above, before the
    // pointers to them go with the instance.
    object_free(x);
}

// Sends the built-in defaults down the same path as a host report, so current ends up with the 42
// names and existing registrations are updated. Called after a real report, it would replace the
// host's colours for those names. The dictionary can be freed afterwards because store_current
// copies each colour into its own block.
void param_global_initializecolors(void) {
    object *x = param_global_new();
    dictionary *d = x ? dictionary_new() : nullptr;
    if (!d)
        return;
    for (qlong i = 0; i < kHostColorCount; i++) {
        const jrgba c = default_of(i);
        dictionary_appendjrgba(d, S(kHostColors[i].name), &c);
    }
    global_colors_changed(reinterpret_cast<param_global *>(x), d);
    object_free(d);
}

qerr object_parameter_color_get(object *, symbol *name, jrgba *colour) {
    if (!colour)
        return QERR_GENERIC;
    if (reported(name, colour))
        return QERR_NONE;
    // For an unknown name only alpha is written before the error is returned; red, green and blue
    // keep what the caller put there.
    colour->alpha = 1.0;
    const qlong index = param_global_colorname_to_index(name);
    if (index < 0)
        return QERR_GENERIC;
    *colour = default_of(index);
    return QERR_NONE;
}

} // extern "C"
