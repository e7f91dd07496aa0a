/*
** parameters/hub/param_hub_restore.cpp
** Restoring a device's values: a restore collects every value it is given
** in the restore table, keyed by long name, and its end applies them all
** at once, in list order, so that the objects see one consistent state.
** A values dictionary, its JSON text and the remotes' indices restore
** through it.
*/
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"
#include "core/containers/hashtab_internal.h"
#include "core/containers/linklist_internal.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/post.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

// The current list as it stood when the end step listed its items: the
// same list, neither edited nor put in another's place since, lists the
// same items.
struct param_restore_listing {
    linklist *list = nullptr;
    uint64_t hub_edits = 0;
    qlong list_edits = 0;
    bool operator==(const param_restore_listing &) const = default;
};

struct param_restore_spares {
    // Restores collect values from a host's thread too: the table's
    // handing over from collecting to applying and every store into it
    // happen under this lock (recursive: a store takes a kept entry).
    std::recursive_mutex lock;
    // Entries with the bucket elements that held them: a restore refilled
    // with the same names then neither makes nor frees either.
    std::vector<qor::ht_taken_entry> entries;
    hashtab *table = nullptr;
    // The end step's arrays, one for each record, kept from one restore
    // to the next; an end inside an end finds them taken and makes its own.
    std::vector<object *> items;
    std::vector<hashtab_entry *> found;
    // The list the kept items were taken from, while they still are its
    // items; a list of nothing otherwise.
    param_restore_listing items_listing;
};

namespace qor::hub {
namespace {

constexpr qlong kEndRestorePresetVariant = 0x10000905;
constexpr qlong kApplyFileVariant = 0x10000906;

symbol *S(const char *s) { return gensym(s); }
void *result(qlong r) { return reinterpret_cast<void *>(r); }

bool numeric_stored_only(param_object *r) {
    return param_type_is_numeric(r->type) && r->invisible == 1;
}

// Which present values a restore records, so that a preset that lacks
// them leaves them as they are.
bool records_present_value(param_object *r) {
    if (numeric_stored_only(r))
        return true;
    if (r->invisible == 2)
        return false;
    if (r->type == PARAM_TYPE_BLOB)
        return true;
    if (r->type == PARAM_TYPE_FILE && !param_object_inside_rira(r))
        return true;
    return object_parameter_is_in_qortilde(r->owner) != 0;
}

std::vector<atom> present_value(param_object *r) {
    std::vector<atom> out;
    qlong argc = 0;
    atom *argv = nullptr;
    if (r->initial_enable && !r->initial_applied && r->initial &&
        atomarray_getatoms(r->initial, &argc, &argv) == QERR_NONE) {
        r->initial_applied = 1;
        out.assign(argv, argv + argc);
        return out;
    }
    argv = nullptr;
    argc = 0;
    if (object_attr_getvalueof(r->owner, param_syms().valueof, &argc, &argv) == QERR_NONE && argv)
        out.assign(argv, argv + argc);
    if (argv)
        sysmem_freeptr(argv);
    // An automated value is kept on the scale its end applies it on.
    if (param_object_is_automated(r) && !out.empty() &&
        (out[0].a_type == ATOM_LONG || out[0].a_type == ATOM_FLOAT))
        atom_setfloat(&out[0], param_object_real2linear(r, atom_getfloat(&out[0])));
    return out;
}

// The numbers an end step applies share one setting context, opened at
// the first and aimed at each record in turn: each sees the state-0
// setting a context of its own would give it, without one opened and
// closed for every value. Anything else the step applies is applied with
// the run closed, so it sees the contexts as they were.
class NumberRun {
public:
    NumberRun() = default;
    NumberRun(const NumberRun &) = delete;
    NumberRun &operator=(const NumberRun &) = delete;
    ~NumberRun() { close(); }

    void aim(param_object *r) {
        // An answer that left contexts of its own open above the run: the
        // run is ended with them, as an end would, and opened again.
        if (open_ && eventcontext_get() != open_)
            close();
        if (open_) {
            param_aim_setting_state(open_, r, 0, 1);
            return;
        }
        param_begin_setting_state(r, 0, 1);
        open_ = eventcontext_get();
    }
    void close() {
        if (!open_)
            return;
        param_end_setting_state(nullptr);
        open_ = nullptr;
    }

private:
    eventcontext *open_ = nullptr;
};

// The host's number for an automated record, as the host's own values
// arrive: automation value, live value, and the record's own setting.
// One scope of the record's region holds for all of it, so the steps of
// the value path inside find it held.
void apply_number(param_object *r, double x, NumberRun &run) {
    ParamRegion region(r);
    r->automation_value = x;
    r->automation_ramp.rate = 0;
    r->automation_ramp.remaining = 0;
    r->setting_from_tick.fetch_add(1);
    run.aim(r);
    param_object_parameter_setliveval(r, x);
    r->setting_from_tick.fetch_sub(1);
}

bool file_kept_outside(param_object *r) {
    return r->type == PARAM_TYPE_FILE && (r->invisible == 2 || param_object_inside_rira(r));
}

bool in_decode(param_object *r) {
    qlong on = 0;
    return object_obex_lookuplong(&r->ob, S("fileref_indecode"), &on) == QERR_NONE && on;
}

void set_valueof(param_object *r, qlong argc, atom *argv) {
    object_attr_setvalueof(r->owner, param_syms().valueof, argc, argv);
}

void apply_found(param_object *r, atomarray *stored, NumberRun &run) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (atomarray_getatoms(stored, &argc, &argv) != QERR_NONE || !argv || argc < 1)
        return;
    if (param_type_is_numeric(r->type) && r->index >= 0 && r->invisible == 0) {
        apply_number(r, atom_getfloat(argv), run);
        return;
    }
    run.close();
    if (file_kept_outside(r)) {
        if (in_decode(r))
            return;
        atom path;
        atom_setsym(&path, atom_getsym(argv));
        eventcontext_begin(EVENTCONTEXT_PARAMETER, kApplyFileVariant, r, r->owner);
        set_valueof(r, 1, &path);
        eventcontext_end();
    } else {
        set_valueof(r, argc, argv);
    }
}

void apply_missing(param_object *r, NumberRun &run) {
    if (param_type_is_numeric(r->type) && r->invisible != 2) {
        apply_number(r, r->liveval, run);
        return;
    }
    run.close();
    if (r->type == PARAM_TYPE_FILE && !in_decode(r)) {
        atom path;
        atom_setsym(&path, r->fileref_path ? r->fileref_path : param_syms().empty);
        set_valueof(r, 1, &path);
    }
}

// The records of a list lie apart from each other and from their values:
// what the end step reads of them is asked for a few records ahead, so
// that the waits overlap instead of coming one after another. Only
// addresses are formed from the record (it may have gone meanwhile, and
// a prefetch of it is harmless); the entry and its array belong to the
// applying table, which stays while the step runs.
constexpr size_t kApplyAhead = 6;

void prefetch_ahead(const std::vector<object *> &items, const std::vector<hashtab_entry *> &found,
                    size_t at) {
    if (at >= items.size())
        return;
    param_object *r = as_record(items[at]);
    __builtin_prefetch(&r->owner);
    __builtin_prefetch(&r->restored, 1);
    __builtin_prefetch(&r->automation_value);
    __builtin_prefetch(&r->setting_from_tick);
    if (hashtab_entry *e = found[at])
        if (auto *a = static_cast<atomarray *>(e->e_value))
            __builtin_prefetch(a->a_atoms);
}

// A look-up waits for the record, its name's bucket, the bucket's first
// element and the entry, each found through the one before: the first
// two are asked for ahead, the record further ahead than its bucket, so
// that each is there when the next is asked for. The table is this
// thread's alone while the end step looks up.
constexpr size_t kRecordAhead = 12, kBucketAhead = 6, kElementAhead = 3;

void prefetch_lookup(hashtab *table, const std::vector<object *> &items, size_t i) {
    if (i + kRecordAhead < items.size())
        __builtin_prefetch(&as_record(items[i + kRecordAhead])->longname);
    if (i + kBucketAhead < items.size())
        if (symbol *name = as_record(items[i + kBucketAhead])->longname)
            __builtin_prefetch(qor::ht_bucket(table, name));
    if (i + kElementAhead < items.size())
        if (symbol *name = as_record(items[i + kElementAhead])->longname)
            if (linklist *bucket = qor::ht_bucket(table, name))
                __builtin_prefetch(bucket->l_head);
}

// How many entries wait for the next restore: as many as the device has
// records, so a device that shrank does not keep what it no longer needs.
size_t spare_room(param_hub *x) {
    const qlong listed = x->cur && x->cur->list ? linklist_getsize(x->cur->list) : 0;
    return size_t(std::max<qlong>(listed, 0));
}

qlong any_entry(void *, void *) { return 1; }

// Whether the table holds an entry: found at its first one, where its
// size would count them all.
bool holds_entries(hashtab *t) {
    void *value = nullptr;
    return hashtab_findfirst(t, &value, any_entry, nullptr) == QERR_NONE;
}

// Entries an ended restore gives up: kept while there is room, else freed.
struct Keeping {
    std::vector<qor::ht_taken_entry> *kept, *extra;
    size_t room;
};

void keep_entry(const qor::ht_taken_entry &e, void *data) {
    auto *k = static_cast<Keeping *>(data);
    (k->kept->size() < k->room ? k->kept : k->extra)->push_back(e);
}

// Read from a host's thread, which finds them made before any restore
// table it can store into.
param_restore_spares *spares_of(param_hub *x) {
    return std::atomic_ref<param_restore_spares *>(x->restore_spares)
        .load(std::memory_order_acquire);
}

void free_taken(const qor::ht_taken_entry &e) {
    object_free(e.entry);
    if (e.element)
        sysmem_freeptr(e.element);
}

// One of the spares' kept arrays, taken out (empty when another step has
// it), and given back once done.
template <class T> std::vector<T> take_array(param_hub *x, std::vector<T> param_restore_spares::*which) {
    param_restore_spares *s = x->restore_spares;
    if (!s)
        return {};
    std::lock_guard<std::recursive_mutex> held(s->lock);
    return std::move(s->*which);
}

template <class T>
void give_back(param_hub *x, std::vector<T> param_restore_spares::*which, std::vector<T> &&array) {
    param_restore_spares *s = x->restore_spares;
    if (!s)
        return;
    array.clear();
    std::lock_guard<std::recursive_mutex> held(s->lock);
    if ((s->*which).capacity() < array.capacity())
        s->*which = std::move(array);
}

param_restore_listing listing_of(param_hub *x) {
    linklist *list = x->cur ? x->cur->list : nullptr;
    return {list, x->list_edits, list ? ll_edits(list) : 0};
}

// The items of the current list, in the array the last end step used;
// that step's items themselves while the list is as it was then, since
// a host restores the same device over and over. `listing`: the list as
// the items were taken from it.
std::vector<object *> current_items(param_hub *x, param_restore_listing &listing) {
    listing = listing_of(x);
    param_restore_listing kept;
    std::vector<object *> out;
    if (param_restore_spares *s = x->restore_spares) {
        std::lock_guard<std::recursive_mutex> held(s->lock);
        out = std::move(s->items);
        kept = s->items_listing;
        s->items_listing = {};
    }
    if (listing.list && kept == listing && !out.empty())
        return out;
    linklist *list = listing.list;
    out.resize(list ? size_t(linklist_getsize(list)) : 0);
    if (!out.empty())
        out.resize(size_t(std::max<qlong>(
            linklist_makearray(list, reinterpret_cast<void **>(out.data()), qlong(out.size())),
            0)));
    return out;
}

// The items given back with the list they stand for, when the list is
// still as it was when they were taken.
void give_back_items(param_hub *x, std::vector<object *> &&items,
                     const param_restore_listing &listing) {
    param_restore_spares *s = x->restore_spares;
    if (!s)
        return;
    const bool current = listing_of(x) == listing;
    if (!current)
        items.clear();
    std::lock_guard<std::recursive_mutex> held(s->lock);
    if (s->items.capacity() <= items.capacity()) {
        s->items = std::move(items);
        s->items_listing = current ? listing : param_restore_listing{};
    }
}

// A restore's table is done with: its entries and, when none waits yet,
// the table itself are kept for the next restore.
void free_table(param_hub *x, hashtab *&t) {
    param_restore_spares *s = spares_of(x);
    hashtab *done = nullptr;
    {
        std::unique_lock<std::recursive_mutex> held;
        if (s)
            held = std::unique_lock<std::recursive_mutex>(s->lock);
        done = t;
        std::atomic_ref<hashtab *>(t).store(nullptr, std::memory_order_release);
    }
    if (!done)
        return;
    if (!s) {
        object_free(done);
        return;
    }
    // Taken straight into the spares: nothing but this thread reaches the
    // table any more, and the lock orders the spares against a store.
    std::vector<qor::ht_taken_entry> extra;
    Keeping keeping{&s->entries, &extra, spare_room(x)};
    {
        std::lock_guard<std::recursive_mutex> held(s->lock);
        qor::ht_take_entries_unshared(done, keep_entry, &keeping);
        if (!s->table)
            std::swap(s->table, done);
    }
    // Freed outside the lock: a value's free may call anywhere.
    for (const qor::ht_taken_entry &e : extra)
        free_taken(e);
    if (done)
        object_free(done);
}

// An empty restore table of that many slots: the one an ended restore
// left when it has them.
hashtab *restore_table(param_hub *x, qlong slots) {
    if (!x->restore_spares)
        restore_spares_new(x);
    param_restore_spares *s = x->restore_spares;
    hashtab *kept = nullptr;
    {
        std::lock_guard<std::recursive_mutex> held(s->lock);
        kept = s->table;
        s->table = nullptr;
    }
    if (kept && kept->t_slotcount == slots)
        return kept;
    if (kept)
        object_free(kept);
    return hashtab_new(slots);
}

// A kept entry may carry a new value in its array: the array is the
// entry's own and holds no object it would free or keep.
bool reusable(hashtab_entry *e) {
    static symbol *const atomarray_name = gensym("atomarray");
    auto *o = static_cast<object *>(e->e_value);
    if (!o || (e->e_flags & (HASHTAB_REFERENCE | HASHTAB_DATA | HASHTAB_RAWMEMORY)) ||
        object_classname(o) != atomarray_name)
        return false;
    auto *a = reinterpret_cast<atomarray *>(o);
    for (qlong i = 0; i < a->a_count; i++)
        if (a->a_atoms[i].a_type == ATOM_OBJ)
            return false;
    return true;
}

qor::ht_taken_entry kept_entry(param_hub *x) {
    param_restore_spares *s = x->restore_spares;
    if (!s)
        return {};
    std::lock_guard<std::recursive_mutex> held(s->lock);
    if (s->entries.empty())
        return {};
    const qor::ht_taken_entry e = s->entries.back();
    s->entries.pop_back();
    return e;
}

// Stores the atoms through a kept entry, in its own array when that can
// take them: false when no entry is kept, and the caller stores them.
bool store_kept(param_hub *x, symbol *longname, qlong argc, const atom *argv) {
    const qor::ht_taken_entry kept = kept_entry(x);
    hashtab_entry *e = kept.entry;
    if (!e)
        return false;
    atomarray *a = nullptr;
    if (reusable(e) &&
        atomarray_setatoms(static_cast<atomarray *>(e->e_value), argc, argv) == QERR_NONE)
        a = static_cast<atomarray *>(e->e_value);
    else
        qor::ht_release(e->e_value, e->e_flags);
    e->e_value = nullptr;
    e->e_flags = 0;
    if (!a)
        a = atomarray_new(argc, argv);
    if (!a) {
        free_taken(kept);
        return true;
    }
    atomarray_flags(a, ATOMARRAY_OWNS_OBJECTS);
    e->e_key = longname;
    e->e_value = a;
    if (qor::ht_adopt_entry(x->restore, kept))
        return true;
    // The name is there already: its value is replaced as any store does.
    e->e_value = nullptr;
    free_taken(kept);
    if (hashtab_store(x->restore, longname, a) != QERR_NONE)
        object_free(a);
    return true;
}

void free_savedblob(param_hub *x) {
    if (x->savedblob)
        sysmem_freeptr(x->savedblob);
    x->savedblob = nullptr;
    x->savedblob_size = 0;
}

void *hub_beginrestore(param_hub *x, void *) {
    begin_restore(x);
    return nullptr;
}
void *hub_endrestore(param_hub *x) {
    end_restore(x);
    return nullptr;
}
void *hub_endrestorepreset(param_hub *x) {
    eventcontext_begin(EVENTCONTEXT_PARAMETER, kEndRestorePresetVariant, x->plugdevice,
                       x->plugdevice);
    end_restore(x);
    eventcontext_end();
    return nullptr;
}
void *hub_endrestorepreset_invalid(param_hub *x) {
    abandon_restore(x);
    return nullptr;
}

void *hub_restoreparamsfromdictionary(param_hub *x, dictionary *d) {
    return result(restore_values(x, d));
}

// Only a JSON object restores; any other text answers -1 and changes
// nothing.
qlong from_json(param_hub *x, const char *text, qlong (*restore)(param_hub *, dictionary *)) {
    if (!text)
        return -1;
    object *reader = jsonreader_new();
    atom parsed;
    atom_setobj(&parsed, nullptr);
    qlong r = -1;
    if (reader && jsonreader_parse(reader, text, &parsed) == QERR_NONE) {
        auto *o = static_cast<object *>(parsed.a_w.w_obj);
        if (o && object_classname(o) == S("dictionary"))
            r = restore(x, reinterpret_cast<dictionary *>(o));
        if (o)
            object_free(o);
    }
    if (reader)
        object_free(reader);
    return r;
}

void *hub_restoreparamsfromjson(param_hub *x, const char *text) {
    return result(from_json(x, text, restore_values));
}

qlong send_index(void *remote, void *index) {
    object_method(static_cast<object *>(remote), S("index"), index);
    return 0;
}

qlong restore_remotes(param_hub *x, dictionary *d) {
    if (!d)
        return -1;
    void *found = nullptr;
    if (x->patcher && object_obex_lookup(x->patcher, S("_remote_hash"), &found) == QERR_NONE &&
        found)
        hashtab_objfunall(static_cast<hashtab *>(found), send_index, result(-1));
    qlong count = 0;
    symbol **keys = nullptr;
    if (x->patcher && dictionary_getkeys_ordered(d, &count, &keys) == QERR_NONE)
        for (qlong i = 0; i < count; i++) {
            qlong index = 0;
            object *target = jpatcher_resolveobj_boxpath(x->patcher, keys[i]);
            if (target && dictionary_getlong(d, keys[i], &index) == QERR_NONE)
                object_method(target, S("index"), result(index));
        }
    if (keys)
        dictionary_freekeys(d, count, keys);
    param_hub_data *cur = x->cur;
    if (!cur || !cur->remotes || cur->remote_count <= 0)
        return 0;
    linklist *list = linklist_new();
    if (!list)
        return 0;
    for (qlong i = 0; i < cur->remote_count; i++)
        if (cur->remotes[i])
            linklist_append(list, cur->remotes[i]);
    linklist_sort(list, param_hub_remotelist_sort);
    cur->remote_count = linklist_makearray(list, reinterpret_cast<void **>(cur->remotes),
                                           cur->remote_count);
    linklist_chuck(list);
    const uint64_t serial = x->serial;
    // A remote's answer may free others: each is read from the table again.
    for (qlong i = 0; alive(x, serial) && x->cur == cur && i < cur->remote_count; i++)
        if (object *remote = cur->remotes[i])
            object_method(remote, S("index"), result(i));
    return 0;
}

void *hub_restoreremotesfromdictionary(param_hub *x, dictionary *d) {
    return result(restore_remotes(x, d));
}
void *hub_restoreremotesfromjson(param_hub *x, const char *text) {
    return result(from_json(x, text, restore_remotes));
}

// A record added since the last gather has no index yet, and a host
// cannot name it, but a values dictionary can: its value is taken all the
// same, clipped and stepped, on the owner's scale, as the end step sets
// an unindexed record's value. A name an indexed record holds is that
// record's.
void take_unindexed(param_hub *x, dictionary *d) {
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        atom value;
        if (!eligible(r) || r->index >= 0 || !r->longname ||
            dictionary_getatom(d, r->longname, &value) != QERR_NONE ||
            (value.a_type != ATOM_LONG && value.a_type != ATOM_FLOAT) ||
            find_indexed(x, r->longname))
            continue;
        atom real;
        atom_setfloat(&real, param_object_linear2real(
                                 r, param_object_clip_and_step(r, atom_getfloat(&value))));
        restore_store(x, r->longname, 1, &real);
    }
}

} // namespace

qlong restore_values(param_hub *x, dictionary *d) {
    if (!d)
        return -1;
    begin_restore(x);
    for (qlong i = 0; x->cur && x->cur->indexed && i < x->cur->count; i++) {
        param_object *r = as_record(x->cur->indexed[i]);
        atom value;
        if (!r || !r->longname || dictionary_getatom(d, r->longname, &value) != QERR_NONE ||
            (value.a_type != ATOM_LONG && value.a_type != ATOM_FLOAT))
            continue;
        // The host's own step: clipped and stepped, kept for the end.
        param_hub_set_automation_value_imp(&x->ob, i, 0, atom_getfloat(&value), 0, 0, 0);
    }
    take_unindexed(x, d);
    object *sub = nullptr;
    if (dictionary_getdictionary(d, S("blob"), &sub) == QERR_NONE && sub)
        setblob_dictionary(x, reinterpret_cast<dictionary *>(sub));
    sub = nullptr;
    if (dictionary_getdictionary(d, S("fileref"), &sub) == QERR_NONE && sub)
        setfileref_dictionary(x, reinterpret_cast<dictionary *>(sub));
    end_restore(x);
    return 0;
}

bool restore_store(param_hub *x, symbol *longname, qlong argc, const atom *argv) {
    param_restore_spares *s = spares_of(x);
    if (!s || !longname)
        return false;
    // The end step takes the table over in the same lock: a value is in
    // the table it applies, or finds that no restore collects any more.
    std::lock_guard<std::recursive_mutex> held(s->lock);
    if (!x->restore)
        return false;
    if (argc > 0 && argv && store_kept(x, longname, argc, argv))
        return true;
    atomarray *made = atomarray_new(argc, argv);
    if (!made)
        return true;
    atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
    if (hashtab_store(x->restore, longname, made) != QERR_NONE)
        object_free(made);
    return true;
}

bool collecting(param_hub *x) {
    return std::atomic_ref<hashtab *>(x->restore).load(std::memory_order_acquire) != nullptr;
}

void restore_spares_new(param_hub *x) {
    if (!x->restore_spares)
        std::atomic_ref<param_restore_spares *>(x->restore_spares)
            .store(new (std::nothrow) param_restore_spares(), std::memory_order_release);
}

void free_restore_spares(param_hub *x) {
    param_restore_spares *s = x->restore_spares;
    if (!s)
        return;
    x->restore_spares = nullptr;
    for (const qor::ht_taken_entry &e : s->entries)
        free_taken(e);
    if (s->table)
        object_free(s->table);
    delete s;
}

void begin_restore(param_hub *x) {
    if (x->restore) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        free_table(x, x->restore);
    }
    if (x->applying) {
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        free_table(x, x->applying);
    }
    const std::vector<object *> items = items_of(x->cur ? x->cur->list : nullptr);
    // A slot a record: the end step looks every record up, and each entry
    // more in a slot's chain is one more wait for memory at the look-up
    // and again when the table gives its entries up.
    hashtab *table =
        restore_table(x, std::max<qlong>(qlong(items.size()), HASHTAB_DEFAULT_SLOTS) | 1);
    {
        std::lock_guard<std::recursive_mutex> held(spares_of(x)->lock);
        std::atomic_ref<hashtab *>(x->restore).store(table, std::memory_order_release);
        std::atomic_ref<hashtab *>(x->applying).store(nullptr, std::memory_order_release);
    }
    for (object *o : items) {
        param_object *r = as_record(o);
        if (!r->owner)
            continue;
        r->restored = 0;
        if (!records_present_value(r))
            continue;
        std::vector<atom> value = present_value(r);
        for (atom &a : value)
            parameter_atom_fix_objects(&a, &a, 0);
        restore_store(x, r->longname, qlong(value.size()), value.data());
    }
}

void end_restore(param_hub *x) {
    hashtab *table = nullptr;
    if (param_restore_spares *s = spares_of(x)) {
        // From here on no store reaches the table: a host's value that
        // comes now finds no restore collecting.
        std::lock_guard<std::recursive_mutex> held(s->lock);
        table = x->restore;
        if (table) {
            std::atomic_ref<hashtab *>(x->applying).store(table, std::memory_order_release);
            std::atomic_ref<hashtab *>(x->restore).store(nullptr, std::memory_order_release);
        }
    }
    if (!table) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return;
    }
    const uint64_t serial = x->serial;
    const uint64_t edits = x->list_edits;
    if (holds_entries(table)) {
        param_restore_listing listing;
        std::vector<object *> items = current_items(x, listing);
        // Every look-up first, before any object is called: one after the
        // other they overlap their waits for memory, and with the table
        // left to this thread (no store reaches it since it was taken over,
        // and nothing is called meanwhile) they take no lock. Nothing writes
        // the applying table while it is one, so the entries they find stay.
        std::vector<hashtab_entry *> found = take_array(x, &param_restore_spares::found);
        found.assign(items.size(), nullptr);
        for (size_t i = 0; i < items.size(); i++) {
            prefetch_lookup(table, items, i);
            param_object *r = as_record(items[i]);
            if (r->owner && r->longname)
                found[i] = qor::ht_find_unshared(table, r->longname);
            // The value the second pass reads, on its way meanwhile.
            if (found[i])
                __builtin_prefetch(found[i]->e_value);
        }
        NumberRun run;
        for (size_t i = 0; i < items.size(); i++) {
            // An object's answer may free the device, or records it
            // lists: stop with the one, pass over the others.
            if (!alive(x, serial) || !x->applying)
                return;
            prefetch_ahead(items, found, i + kApplyAhead);
            if (!still_listed(x, edits, items[i]))
                continue;
            param_object *r = as_record(items[i]);
            if (!r->owner)
                continue;
            r->restored = 1;
            hashtab_entry *e = found[i];
            // A record renamed or given an owner by an earlier one's answer
            // is looked up as it is now.
            if (!e || e->e_key != r->longname) {
                e = nullptr;
                if (r->longname)
                    hashtab_lookupentry(table, r->longname, &e);
            }
            if (e && e->e_value)
                apply_found(r, static_cast<atomarray *>(e->e_value), run);
            else
                apply_missing(r, run);
        }
        run.close();
        if (!alive(x, serial) || x->applying != table)
            return;
        give_back(x, &param_restore_spares::found, std::move(found));
        give_back_items(x, std::move(items), listing);
    }
    free_table(x, x->applying);
    free_savedblob(x);
}

void abandon_restore(param_hub *x) {
    free_table(x, x->restore);
    free_table(x, x->applying);
    free_savedblob(x);
}

void add_restore_methods(qorclass *c) {
    const struct {
        method m;
        const char *name;
    } rows[] = {
        {as_method(hub_beginrestore), "beginrestore"},
        {as_method(hub_endrestore), "endrestore"},
        {as_method(hub_endrestorepreset), "endrestorepreset"},
        {as_method(hub_endrestorepreset_invalid), "endrestorepreset_invalid"},
        {as_method(hub_restoreparamsfromdictionary), "restoreparamsfromdictionary"},
        {as_method(hub_restoreparamsfromjson), "restoreparamsfromjson"},
        {as_method(hub_restoreremotesfromdictionary), "restoreremotesfromdictionary"},
        {as_method(hub_restoreremotesfromjson), "restoreremotesfromjson"},
    };
    for (const auto &row : rows)
        class_addmethod(c, row.m, row.name, ATOM_CANT, 0);
}

} // namespace qor::hub
