/*
** parameters/hub/parameter_hub_record.h
** The layout of a parameter hub, its two parameter tables and its banks,
** shared by the hub's files and the bank operations.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/qelem.h"
#include "qor/systhread.h"
#include "qor/types.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

struct _dictionary;
struct param_touched_array;

/* Eight parameter long names; "-" marks an empty slot. */
struct param_bank {
    qlong index;
    symbol *name;
    symbol *params[8];
    bool filler; // made to close a gap in the numbering
};

/* One parameter table. Counts of -1 mean "not gathered". The list and
   the arrays point at records and remotes they do not own. */
struct param_hub_data {
    linklist *list;      // records sorted by order, then long name
    object **indexed;    // records by parameter index
    qlong count;         // parameter count
    object **remotes;    // remote objects in index order
    qlong remote_count;
    hashtab *filerefs;   // long name to File-type record, by reference
    linklist *fileref_list;
    qlong fileref_count;
    char attached;       // the hub listens to the table's records and remotes
};

struct param_hub {
    object ob;
    object *patcher; // the owner, not owned; null once it went
    object *window;  // the Parameters window, or null
    param_hub_data a;
    param_hub_data b;
    param_hub_data *cur; // null until the first swap or addition
    object *pluginterface;
    object *plugdevice;
    hashtab *restore;
    hashtab *applying;
    // What ended restores leave for the next: their emptied table and its
    // entries, each still holding its array. A host applies presets over
    // and over, and making and freeing objects costs more than the values
    // they carry.
    struct param_restore_spares *restore_spares;
    void *blob;
    void *savedblob;   // the last blob set during a restore, savedblob_size bytes
    qlong savedblob_size;
    qlong blob_size;   // of the blob "getblob" handed out last
    void *save_stamp;  // what the saves keep of their last gather
    double sr;
    double msr;
    struct _dictionary *saved; // the document's "parameters" section
    object *focused;
    char settingblob;
    uint32_t devicestate;
    char freeingholder;
    param_touched_array *touched[2];
    param_touched_array *touched_active;
    systhread_mutex mutex; // recursive; guards the touched arrays
    // Recursive; held by a tick's walk while it runs records (without the
    // mutex, so that a record scheduling from inside another record's
    // value push never waits for the walk), and taken before the mutex by
    // whatever replaces an array or empties a slot of one.
    systhread_mutex walk_mutex;
    char outside_loading;
    qelem *blob_qelem;
    qelem *value_qelem;
    char value_visible;
    std::vector<param_bank> *banks; // sorted by index, indices 0, 1, 2...; null outside the host
    qelem *banks_changed;           // the deferred bankschanged step, made with the list
    object *bankwindow;
    const char **enumnames; // handed out by "getparamenumnames", owned here
    const char **enumicons; // handed out by "getparamenumicons", owned here
    uint64_t serial;  // this hub among the live ones
    symbol *hubname;  // the owner's name table's name, made once
    // The name table itself, looked up once: the hub listens to it and
    // forgets it when it goes.
    hashtab *names_table;
    // The current list's records by long name (the first in list order)
    // and each record's name as it was listed, so that an addition does
    // not search the list: made again when the list changed other than by
    // an addition since it was made, or a listed record was renamed.
    struct listed_index {
        std::unordered_map<symbol *, object *> by_name;
        std::unordered_map<object *, symbol *> by_record;
        bool shared_names;   // two listed records had one name when it was made
        bool shared_records; // a record was listed twice when it was made
    } *listed;
    uint64_t list_edits;
    uint64_t listed_edits;
    param_hub_data *listed_data;
};

namespace qor {

inline param_hub *hub_record(object *hub) { return reinterpret_cast<param_hub *>(hub); }

} // namespace qor
