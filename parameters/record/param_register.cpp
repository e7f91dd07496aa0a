/*
** parameters/record/param_register.cpp
** Registration: a record joins the parameter set of its hub holder under
** a long name no other live record of that holder has, takes over the
** name of a stale record left where it stands, picks up what the hub
** kept for its box, and gets its initial value.
*/
#include "parameters/hub/param_hub_names.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/parameter.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// States 2 and 3 are the stale ones whose name a new record may take. The check that the object is
// a parameter record comes first because the name table hands out plain objects, and `bogus` can
// be read only once the cast is known to hold.
bool is_stale_for_takeover(object *o) {
    if (!param_object_is(o))
        return false;
    const int32_t state = reinterpret_cast<param_object *>(o)->bogus;
    return state == 2 || state == 3;
}

param_object *as_record(object *o) { return reinterpret_cast<param_object *>(o); }

// What the hub kept for the record's box, read from its answer.
struct Kept {
    symbol *longname = nullptr;
    symbol *shortname = nullptr;
    // Negative means no order was kept; `bind` then leaves the record's own order alone, while a
    // kept 0 counts as a real position.
    qlong order = -1;
    // A duplicate made by `kept_values`, so whoever ends up with the `Kept` must free it: `bind`
    // after applying it, or `release_unused`.
    atomarray *values = nullptr;
    dictionary *overrides = nullptr;
};

// Kept values a registration that ends early does not take.
void release_unused(Kept &kept, param_object *x) {
    if (kept.values)
        object_free(kept.values);
    // The dictionary can be the very one the record already holds, and freeing that would leave
    // `x->overrides` dangling.
    if (kept.overrides && kept.overrides != x->overrides)
        object_free(kept.overrides);
}

// Answers a symbol, or null for any other kind of atom. The fix writes to a local copy, so the
// hub's atom stays as it was; an object that comes out of it belongs to this function and is freed
// here.
symbol *fixed_symbol(const atom *a) {
    atom fixed;
    parameter_atom_fix_objects(a, &fixed, 0);
    if (fixed.a_type == ATOM_OBJ) {
        object_free(fixed.a_w.w_obj);
        return nullptr;
    }
    return fixed.a_type == ATOM_SYM ? fixed.a_w.w_sym : nullptr;
}

bool is_dictionary(const atom *a) {
    return a->a_type == ATOM_OBJ && a->a_w.w_obj &&
           object_classname(a->a_w.w_obj) == gensym("dictionary");
}

// Reads the hub's answer by position: long name, short name, order, value, with the overrides as
// an optional dictionary at the end. Without a hub, or with an unreadable answer, the names and
// value stay null and the order stays -1.
Kept kept_values(param_object *x, object *hub) {
    Kept kept;
    if (!hub)
        return kept;
    dictionary *overrides = nullptr;
    auto *answer = static_cast<atomarray *>(object_method(
        hub, gensym("getcachedvalsforboxpath"), param_object_get_boxpath(x), &overrides));
    kept.overrides = overrides;
    qlong n = 0;
    atom *av = nullptr;
    if (!answer || atomarray_getatoms(answer, &n, &av) != QERR_NONE || !av)
        n = 0;
    // A trailing dictionary is taken off before the positions are counted: five atoms ending in
    // one leave n = 4, so all four fields are read. It is looked for only when the hub did not
    // already give the overrides through the pointer argument.
    if (n > 0 && !kept.overrides && is_dictionary(av + n - 1)) {
        kept.overrides = dictionary_clone(reinterpret_cast<dictionary *>(av[n - 1].a_w.w_obj));
        n--;
    }
    if (n >= 1)
        kept.longname = fixed_symbol(av);
    if (n >= 2 && n <= 4)
        kept.shortname = fixed_symbol(av + 1);
    if ((n == 3 || n == 4) && (av[2].a_type == ATOM_LONG || av[2].a_type == ATOM_FLOAT))
        kept.order = atom_getlong(av + 2);
    if (n == 4 && av[3].a_type == ATOM_OBJ && av[3].a_w.w_obj &&
        object_classname(av[3].a_w.w_obj) == gensym("atomarray"))
        kept.values = atomarray_duplicate(reinterpret_cast<atomarray *>(av[3].a_w.w_obj));
    // The answer owns its atoms, which is why the dictionary was cloned and the value duplicated
    // above; nothing in `kept` may point into it after this.
    if (answer)
        object_free(answer);
    return kept;
}

// The box's scripting name comes first; without one, the holder makes a unique name from the
// owner's class name.
symbol *default_name(param_object *x, object *holder) {
    const ParamSymbols &k = param_syms();
    object *box = nullptr;
    object_obex_lookup(x->owner, k.box_key, reinterpret_cast<void **>(&box));
    symbol *name = box ? jbox_get_varname(box) : nullptr;
    if (name && name->name[0])
        return name;
    // A box without a scripting name would otherwise register as "[1]".
    return jpatcher_uniqueboxname(holder, object_classname(x->owner));
}

// Takes a stale record's name: its settings when it was deleted outside a
// load (state 2), the name alone otherwise.
param_object *take_over(param_object *x, param_object *stale, symbol *name) {
    const ParamSymbols &k = param_syms();
    param_names_forget(x->hubname, &x->ob);
    // The copy has to come before the stale record is cut from the tables, and before `bogus` is
    // cleared, so that the new record ends up live whatever the copy brought over.
    if (stale->bogus == 2 && !jpatcher_loading_eventcontext())
        param_object_copy(stale, x);
    x->bogus = 0;
    param_names_remove(x->hubname, name);
    param_names_forget(x->hubname, &stale->ob);
    // With its hub name emptied, the stale record no longer refers to the tables in which its old
    // name is about to be bound to the new record. The caller gets it back still allocated, and
    // `bind` frees it.
    stale->hubname = k.empty;
    // The owner keeps the record in its extension (without owning it twice).
    void *held = nullptr;
    if (x->owner && (object_obex_lookup(x->owner, k._parameter, &held) != QERR_NONE || held != x))
        object_obex_store(x->owner, k._parameter, x);
    return stale;
}

void apply_overrides(param_object *x, dictionary *overrides) {
    const ParamSymbols &k = param_syms();
    qlong count = 0;
    symbol **keys = nullptr;
    if (overrides && dictionary_getkeys(overrides, &count, &keys) == QERR_NONE)
        for (qlong i = 0; i < count; i++) {
            symbol *key = keys[i];
            // Names and order are settled by the registration itself; setting them from the
            // dictionary would undo the unique name just chosen.
            if (key == k.parameter_longname || key == k.parameter_shortname ||
                key == k.parameter_order)
                continue;
            qlong argc = 0;
            atom *argv = nullptr;
            if (dictionary_getatoms(overrides, key, &argc, &argv) == QERR_NONE && argc > 0)
                object_attr_setvalueof(x, key, argc, argv);
        }
    if (keys)
        dictionary_freekeys(overrides, count, keys);
    // The record takes ownership of the dictionary. `bind` may pass in the one the record already
    // has, and the pointer test keeps that from being freed and stored again.
    if (overrides != x->overrides) {
        if (x->overrides)
            object_free(x->overrides);
        x->overrides = overrides;
    }
}

void apply_value(param_object *x, atomarray *value) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (!value || atomarray_getatoms(value, &argc, &argv) != QERR_NONE || argc < 1)
        return;
    // While the context is open, `param_get_setting` answers state 0 with notify 1 for this
    // record, where it would answer -1 without one. The end must follow on the same thread, since
    // the contexts are kept per thread. The value array stays the caller's.
    param_begin_setting_state(x, 0, 1);
    object_attr_setvalueof(x, param_syms().parameter_qorval, argc, argv);
    param_end_setting_state(x);
}

// Outside a rira an enabled initial value is enough. Inside one, an automated parameter keeps its
// value, and the others take the initial only once the hub has gathered or when `invisible` is 2.
bool wants_initial(param_object *x, object *hub) {
    if (!x->initial || !x->initial_enable || object_parameter_is_in_qortilde(x->owner))
        return false;
    if (!param_object_inside_rira(x))
        return true;
    if (param_object_is_automated(x))
        return false;
    return (hub && object_method(hub, gensym("has_gathered"))) || x->invisible == 2;
}

// Final step of registration, run once the name is settled. It consumes `kept` and frees
// `replaced`, so the caller must use neither afterwards.
void bind(param_object *x, object *hub, symbol *chosen, Kept &kept, param_object *replaced,
          bool name_changed) {
    const ParamSymbols &k = param_syms();
    symbol *old = nullptr;
    if (chosen != x->longname) {
        // The obex slot holds the name from before the rename until it is announced at the end. If
        // a name is already there it is not overwritten, so several changes before one
        // announcement still report the earliest name; its table entry is dropped if it still
        // leads to this record.
        symbol *stored = nullptr;
        if (object_obex_lookupsym(x, k.old_longname, &stored) != QERR_NONE || !stored)
            object_obex_storesym(x, k.old_longname, x->longname);
        else if (stored->name[0] && param_names_lookup(x->hubname, stored) == &x->ob) {
            param_names_remove(x->hubname, stored);
            param_names_forget(x->hubname, &x->ob);
        }
        x->longname = chosen;
        name_changed = true;
    }
    bool short_changed = false;
    if (kept.shortname && kept.shortname != x->shortname) {
        x->shortname = kept.shortname;
        short_changed = true;
    }
    // An empty short name falls back to the long one, so this has to come after the long name is
    // final.
    if (!x->shortname->name[0]) {
        x->shortname = x->longname;
        short_changed = true;
    }
    if (kept.order >= 0)
        x->order = kept.order;
    x->readonly = static_cast<char>(param_object_determine_readonly(x));
    param_names_bind(x->hubname, x->longname, &x->ob);
    // The hub swaps the old record for the new one in its current data while both still exist;
    // `replaced` is freed further down.
    if (replaced && hub)
        object_method(hub, gensym("substitute_curdata"), replaced, x);
    if (kept.overrides || x->overrides)
        apply_overrides(x, kept.overrides ? kept.overrides : x->overrides);
    x->loaded = 1;
    // Overrides may have changed the range or steps. With a live value of 64 and a maximum now 10,
    // the clip gives 10, which differs from 64, so the value goes through the setter again; a
    // value that already fits causes no set.
    if (x->liveval != param_object_clip_and_step(x, x->liveval))
        param_object_parameter_setliveval(x, x->liveval);
    // A value kept by the hub wins over the initial value, which is considered only when nothing
    // was kept.
    if (kept.values) {
        apply_value(x, kept.values);
        object_free(kept.values);
        kept.values = nullptr;
    } else if (wants_initial(x, hub)) {
        apply_value(x, x->initial);
    }
    // Taken after the kept or initial value is applied, so automation starts from the value the
    // parameter really has.
    x->automation_value = x->liveval;
    if (replaced)
        object_free(replaced);
    param_object_get_automation_state(x);
    if (name_changed) {
        object_attr_touch(x, k.parameter_longname);
        symbol *stored = nullptr;
        if (object_obex_lookupsym(x, k.old_longname, &stored) == QERR_NONE && stored &&
            stored->name[0]) {
            old = stored;
            // The slot is emptied before the notification, so the next rename starts with a fresh
            // old name and this one is announced once.
            object_obex_chuck(x, k.old_longname);
            object_notify(x, gensym("rename"), old);
        }
    }
    if (short_changed)
        object_attr_touch(x, k.parameter_shortname);
}

// Whether every patcher between the owner and the top stands in its box,
// so that the owner's box path names its box from the top down. While a
// patcher made from a dictionary is being built, a subpatcher is not in
// its box yet: the path is cut there, and names a box of the top with the
// same id.
bool holders_linked(param_object *x) {
    const ParamSymbols &k = param_syms();
    object *box = nullptr, *p = nullptr;
    if (!x->owner ||
        object_obex_lookup(x->owner, k.box_key, reinterpret_cast<void **>(&box)) != QERR_NONE ||
        !box)
        return true; // no box: no path to ask with
    symbol *path = jbox_get_boxpath(box);
    if (!path || !path->name[0])
        return false;
    // A path has one more id than it has "::" separators. For an owner three patchers deep,
    // "a::b::c" gives 3 ids for 3 patchers and counts as linked, while a path cut to "c" gives 1
    // and does not.
    qlong ids = 1;
    for (const char *c = std::strstr(path->name, "::"); c; c = std::strstr(c + 2, "::"))
        ids++;
    object_obex_lookup(x->owner, k.patcher_key, reinterpret_cast<void **>(&p));
    // One id for each patcher from the owner's up to the top.
    qlong patchers = 0;
    // The cap ends the walk even if the parent chain were to loop.
    for (; p && patchers < 4096; p = jpatcher_getparentpatcher(p))
        patchers++;
    return ids >= patchers;
}

// Second registration after a build, put off by `param_object_loadfn` when the box path was still
// cut short. The record may have lost its owner in the meantime.
void register_later(void *o, symbol *, short, atom *) {
    auto *x = static_cast<param_object *>(o);
    if (x->owner)
        param_object_loadfn(x);
}

// Moves the record's attachment to a new holder. `x->patcher` is set only when the attach
// succeeds, so a non-null value means there is something to detach; an unchanged holder returns
// early and is not attached twice.
void link_to(param_object *x, object *holder) {
    if (x->patcher == holder)
        return;
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = object_attach_byptr_register(x, holder, param_syms().nobox) == QERR_NONE
                     ? holder
                     : nullptr;
}

void new_speedlim_clock(param_object *x, object *hub) {
    void *scheduler = hub ? object_method(hub, gensym("getscheduler")) : nullptr;
    object *made = dataclock_new(x, param_object_speedlim_fired, scheduler);
    // Only the pointer swap happens inside the region: the new clock is made before it and the old
    // one freed after it, so neither call runs with the region held.
    critical_enter(x->region);
    object *old = x->speedlim_clock;
    x->speedlim_clock = made;
    critical_exit(x->region);
    if (old)
        object_free(old);
}

} // namespace

extern "C" {

// Besides finding the holder, this fills in the record's hub name if it was empty. The answer is
// null without an owner or a patcher.
object *param_object_toplevelpatcher(param_object *x) {
    object *patcher = nullptr;
    if (!x || !x->owner ||
        object_obex_lookup(x->owner, param_syms().patcher_key,
                           reinterpret_cast<void **>(&patcher)) != QERR_NONE ||
        !patcher)
        return nullptr;
    object *holder = jpatcher_get_hubholder(patcher);
    if (holder && (!x->hubname || !x->hubname->name[0]))
        x->hubname = param_object_patcher_to_hashtab_name(holder);
    return holder;
}

qlong param_object_is_registered(param_object *x) {
    return x && param_names_nameof(x->hubname, &x->ob) ? 1 : 0;
}

// Finds a free "base[n]" by bisection over n. With "gain", "gain[1]" and "gain[2]" as the whole
// table, hi is 4 and the first try is 3, which is free; 2 is then tried and found taken, and 3 is
// returned. Gaps in the numbering are not searched for, so the result is free but need not be the
// lowest.
symbol *param_object_unique_name(param_object *x, symbol *candidate, param_object **replaced) {
    *replaced = nullptr;
    const std::string whole = candidate ? candidate->name : "";
    // Cutting at the first bracket keeps suffixes from piling up: "gain[3]" gives "gain[4]" rather
    // than "gain[3][1]".
    std::string base = whole.substr(0, whole.find('['));
    if (base.size() > 256)
        base.resize(256);
    qlong lo = 1;
    qlong hi = std::max<qlong>(param_names_count(x->hubname) + 1, 2);
    qlong mid = (lo + hi + 1) / 2;
    // The base is at most 256 characters, and 32 more hold the brackets, the longest 64-bit number
    // and the terminator.
    std::vector<char> text(base.size() + 32);
    for (;;) {
        std::snprintf(text.data(), text.size(), "%s[%lld]", base.c_str(),
                      static_cast<long long>(mid));
        symbol *name = gensym(text.data());
        object *holder = param_names_lookup(x->hubname, name);
        if (!holder) {
            hi = mid - 1;
            if (lo < mid) {
                mid = (lo + hi + 1) / 2;
                continue;
            }
            return name;
        }
        // The name is already this record's own; `param_object_loadfn` recognizes this by looking
        // the name up again.
        if (holder == &x->ob)
            return name;
        // A stale holder gives up its name here without its settings being copied, unlike in
        // `take_over`. It goes out through `replaced` for `bind` to free.
        if (is_stale_for_takeover(holder)) {
            param_names_remove(x->hubname, name);
            as_record(holder)->hubname = param_syms().empty;
            *replaced = as_record(holder);
            return name;
        }
        // Raising hi past lo lets the search climb beyond its first upper bound when every number
        // tried so far is taken.
        hi = std::max(hi, lo + 1);
        lo = mid + 1;
        mid = (lo + hi + 1) / 2;
    }
}

void param_object_loadfn(param_object *x) {
    if (!x)
        return;
    object *holder = param_object_toplevelpatcher(x);
    // A record marked bogus may pass only if it is still in the tables; otherwise loading it would
    // bring it back.
    if (!holder || (x->bogus && !param_object_is_registered(x)))
        return;
    // Asked by a path cut short, the hub would hand out another box's
    // entry: the record registers under its own name for now, and while
    // the patchers are still being built it registers again after the
    // build, when they stand in their boxes, to take what the hub kept.
    const bool linked = holders_linked(x);
    if (!linked && jpatcher_loading_eventcontext())
        defer_low(x, register_later, nullptr, 0, nullptr);
    link_to(x, holder);
    // A missing hub is reported but does not stop the registration: the record is still named and
    // bound, only without kept values.
    object *hub = parameter_get_hub_for_patcher(holder, 1);
    if (!hub)
        cpost("missing phub in loadfn\n");
    new_speedlim_clock(x, hub);
    x->hubname = param_object_patcher_to_hashtab_name(holder);
    if (!param_names_table(x->hubname))
        cpost("missing htab in loadfn\n");
    if (!param_names_reverse(x->hubname))
        cpost("missing rtab in loadfn\n");
    Kept kept = linked ? kept_values(x, hub) : Kept{};
    symbol *candidate = kept.longname ? kept.longname : x->longname;
    bool name_changed = false;
    if (!candidate || !candidate->name[0]) {
        candidate = default_name(x, holder);
        if (!candidate)
            candidate = param_syms().empty;
        x->longname = candidate;
        name_changed = true;
    }
    param_object *replaced = nullptr;
    symbol *chosen = candidate;
    object *holder_of_name = candidate->name[0] ? param_names_lookup(x->hubname, candidate) : nullptr;
    // Read before the reverse entry is forgotten below, because the old name is needed at the end
    // to tell a rename from a first registration.
    symbol *had = param_names_nameof(x->hubname, &x->ob);
    // The name already leads to this record, so registering again changes nothing: no second bind,
    // and no value applied.
    if (holder_of_name == &x->ob) {
        x->loaded = 1;
        release_unused(kept, x);
        return;
    }
    if (holder_of_name && is_stale_for_takeover(holder_of_name)) {
        // The name is held by a live record, or there is no name at all, so a numbered one is
        // made.
        replaced = take_over(x, as_record(holder_of_name), candidate);
    } else if (holder_of_name || !candidate->name[0]) {
        chosen = param_object_unique_name(x, candidate, &replaced);
        if (param_names_lookup(x->hubname, chosen) == &x->ob) {
            if (chosen != x->longname) {
                x->longname = chosen;
                object_attr_touch(x, param_syms().parameter_longname);
            }
            x->loaded = 1;
            release_unused(kept, x);
            return;
        }
        if (!replaced && had)
            param_names_forget(x->hubname, &x->ob);
    } else if (had) {
        param_names_forget(x->hubname, &x->ob);
    }
    // A rename that reached this far announces itself even though the
    // chosen name is the one the record already carries.
    if (had && had != chosen)
        name_changed = true;
    bind(x, hub, chosen, kept, replaced, name_changed);
}

void param_object_reregister(param_object *x) { param_object_loadfn(x); }

// Answers the empty symbol, not null, when there is no owner, box or path, so the result can be
// passed straight to the hub.
symbol *param_object_get_boxpath(param_object *x) {
    object *box = nullptr;
    if (!x || !x->owner ||
        object_obex_lookup(x->owner, param_syms().box_key, reinterpret_cast<void **>(&box)) !=
            QERR_NONE ||
        !box)
        return param_syms().empty;
    symbol *path = jbox_get_boxpath(box);
    return path ? path : param_syms().empty;
}

// Read-only means that some patcher below the holder has a file path of its own. The walk stops
// before the holder, so a record directly in it answers 0 even when the holder was itself opened
// from a file.
qlong param_object_determine_readonly(param_object *x) {
    object *holder = param_object_toplevelpatcher(x);
    object *p = nullptr;
    if (!x || !x->owner)
        return 0;
    object_obex_lookup(x->owner, param_syms().patcher_key, reinterpret_cast<void **>(&p));
    for (; p && p != holder; p = jpatcher_getparentpatcher(p)) {
        symbol *file = object_attr_getsym(p, gensym("filepath"));
        if (file && file->name[0])
            return 1;
    }
    return 0;
}

object *object_parameter_get_hub(object *o) {
    if (!o)
        return nullptr;
    object *patcher = nullptr;
    // A patcher stands for itself; any other object is asked for the patcher it lies in.
    if (object_classname(o) == param_syms().jpatcher)
        patcher = o;
    else
        object_obex_lookup(o, param_syms().patcher_key, reinterpret_cast<void **>(&patcher));
    return patcher ? parameter_get_hub_for_patcher(patcher, 0) : nullptr;
}

object *param_object_get_hub(param_object *x) {
    if (!x)
        return nullptr;
    if (x->hub_valid && x->hub)
        return x->hub;
    object *hub = object_parameter_get_hub(x->owner);
    // The hub is cached only if the record could attach to it. Otherwise it is still returned, and
    // the next call looks it up again.
    if (hub && object_attach_byptr(x, hub) == QERR_NONE) {
        x->hub = hub;
        x->hub_valid = 1;
    }
    return hub;
}

} // extern "C"
