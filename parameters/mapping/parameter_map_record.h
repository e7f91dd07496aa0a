/*
** parameters/mapping/parameter_map_record.h
** The layouts of the mapping table, the source records and the source
** registry, and what the files of this folder share about them.
**
** A table's dictionary maps each source type to a type dictionary: each
** parameter name to that type's mapping of it (the entry owns the record,
** raw memory), and "##sources##" to a dictionary from source name to a
** source dictionary, which refers to the same records by parameter name.
** The lock guards the dictionary and every record in it: events read
** under it, every change writes under it.
*/
#pragma once

#include "parameters/mapping/parameter_map.h"

#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/qelem.h"
#include "qor/systhread.h"

#include <atomic>

struct _parameter_map {
    object ob;
    object *obex; // keeps the mappings window under "##mappingswindow##"
    object *patcher;
    dictionary *table;
    systhread_rwlock lock;
    qelem *refresh;
    char mapping_enabled;
    symbol *mapping_srctype;
    hashtab *outgoing; // parameter name -> parameter_map_outgoing
    // The last source looked up and its dictionary. Written only under the
    // write lock, so that readers never see one source's name with
    // another's dictionary.
    symbol *cache_srctype;
    symbol *cache_srcname;
    dictionary *cache_srcdict;
    // Each type's "##sources##" dictionary, rebuilt by every edit (under
    // the write lock), so that an event finds its control in one look-up.
    symbol *index_types[8];
    dictionary *index_sources[8];
};
typedef struct _parameter_map parameter_map;

// What a source type's object answers, found on it by message name.
typedef symbol *(*parameter_map_readable_fn)(object *source, symbol *srcname);
typedef symbol *(*parameter_map_typed_fn)(object *source, symbol *text);
typedef qlong (*parameter_map_custommap_fn)(object *source, parameter_mapinfo *x, double *out,
                                            double input);
typedef qlong (*parameter_map_isequal_fn)(object *source, symbol *stored, symbol *incoming);

struct _parameter_map_source {
    object ob;
    object *owner;
    symbol *srctype;
    parameter_map_readable_fn getreadablename;
    parameter_map_typed_fn setreadablename;
    parameter_map_custommap_fn custommap;
    parameter_map_isequal_fn isequal;
    uint32_t flags;
    double red, green, blue;
};
typedef struct _parameter_map_source parameter_map_source;

// One incoming value of one control, offered to every table.
struct _parameter_map_sourceevent {
    symbol *srctype;
    symbol *srcname;
    void *data; // the MIDI notification, null for keys
    atom value_atom;
    double value;
    parameter_map_source *source;
    uint32_t flags;
    uint32_t handled;
};
typedef struct _parameter_map_sourceevent parameter_map_sourceevent;

namespace qor::mapping {

struct Symbols {
    symbol *tables, *sources, *event, *steps, *parameter_map, *srcname, *srctype, *dstname,
        *keyup, *key, *relative, *trigger, *pickup, *toggle, *create, *del, *create_wrapper,
        *delete_wrapper, *update_wrapper, *midi, *all, *min, *zod, *scale, *flags, *active,
        *empty, *plugdevice, *qortilde_device, *rename;
};
const Symbols &syms();

constexpr double kEpsilon = 2.220446049250313e-16;

// ---- the registry (parameter_map_registry.cpp) ----
void registry_init();
// The source record of a registered type, or null.
parameter_map_source *source_of(symbol *srctype);
// The registered types, in registration order.
qlong type_count();
symbol *type_at(qlong index);
object *registry_object();

// ---- tables (parameter_map_table.cpp) ----
void table_initclass();
// Direct edits; the record given to create becomes the stored one.
qerr create_direct(parameter_map *x, parameter_mapinfo *record, bool take_lock);
qerr delete_direct(parameter_map *x, const parameter_mapinfo *record, bool take_lock);
// The same, leaving an emptied source dictionary and type in place.
qerr delete_direct(parameter_map *x, const parameter_mapinfo *record, bool take_lock,
                   bool prune_emptied);
// The stored record of the parameter's mapping of the type; lock held.
parameter_mapinfo *stored(parameter_map *x, symbol *srctype, symbol *dstname);
// The source dictionary of a control; lock held.
dictionary *source_dict(parameter_map *x, symbol *srctype, symbol *srcname);
void request_refresh(parameter_map *x);
// Releases the write lock, then attaches the table to the records of
// parameters that gained their first mapping and detaches it from those
// that lost their last: the registry's lock, which a record's freeing
// holds while it tells the table, is never taken under the table's.
void write_unlock(parameter_map *x);
void clear_table(parameter_map *x); // write lock held
// A copy of the record made by sysmem_newptr.
parameter_mapinfo *copy_record(const parameter_mapinfo *from);
// Every live table, for delivering an event: fn(table) under the list's
// lock, which a table's freeing waits for.
void each_table(void (*fn)(parameter_map *, void *), void *data);
// The parameter's record, null when none.
object *param_record(parameter_map *x, symbol *dstname);
// Tells every view of the patcher and its subpatchers a message.
void tell_views(object *patcher, symbol *message, long argc, void **argv);

// ---- edits (parameter_map_edits.cpp) ----
qerr docreate(parameter_map *x, const parameter_mapinfo *record);
qerr create_learnt(parameter_map *x, const parameter_mapinfo *record);
qerr delete_undoable(parameter_map *x, const parameter_mapinfo *record, bool refresh);

// ---- files (parameter_map_files.cpp); errors attributed to who ----
qerr save_mappings(object *who, parameter_map *x, symbol *filename);
qerr load_mappings(object *who, parameter_map *x, symbol *filename);
// The "parameter_map" of a read file as one undoable state.
qerr load_mappings_dictionary(object *who, parameter_map *x, dictionary *file);

// ---- the "mappings" object (parameter_mapobj.cpp) ----
void mapobj_initclass();

// ---- the window (parameter_map_window.cpp) ----
// The table's window, kept in its extension, made when missing.
object *table_window(parameter_map *x);
// The same, its view made when it has none, its rows refilled, shown.
void open_window(parameter_map *x);
// The table's window freed with the table.
void free_window(parameter_map *x);
// A mappings window's rows refilled straight from the table's records
// (copied under the read lock); false for any other kind of window.
bool window_refill(object *window, parameter_map *x);
void window_initclass();

// ---- events (parameter_map_events.cpp) ----
void table_event(parameter_map *x, parameter_map_sourceevent *e);

// ---- feedback (parameter_map_feedback.cpp) ----
void feedback_after_event(parameter_map *x, const parameter_mapinfo *m, const void *notification);
void feedback_free(parameter_map *x);
// Whether this thread is inside the dispatch of this table (its read
// lock held): what the value change it causes must not lock again.
bool dispatching(const parameter_map *x);

// The pickup's state is written while events read the table.
inline double last_of(const parameter_mapinfo *m) {
    return std::atomic_ref<const double>(m->last).load(std::memory_order_relaxed);
}
inline void set_last(parameter_mapinfo *m, double v) {
    std::atomic_ref<double>(m->last).store(v, std::memory_order_relaxed);
}

} // namespace qor::mapping
