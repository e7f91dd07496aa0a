/*
** runtime/startup/startup_hooks.h
** How start-up and shut-down reach the folders above this one. Each such
** folder registers its steps by name when the library loads; a step that
** no folder registered is one not built yet, and start-up skips it. The
** entries that take arguments or answer something are typed hooks instead.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstddef>
#include <cstdint>

namespace qor {

/* One step a higher folder offers, under the name start-up asks for. */
using StartupFn = void (*)();
struct StartupEntry {
    const char *name;
    StartupFn fn;
};

/* A fixed table, so that registering at load time allocates nothing. A
   second entry of the same name, or one past the capacity, is refused
   and posted once, at the first look-up after it. */
constexpr size_t startup_entries_capacity = 256;
struct StartupTable {
    StartupEntry entries[startup_entries_capacity];
    size_t count;
    const char *refused; // the first refused name, until posted
    bool refused_as_duplicate;
    size_t refused_count;
};

void startup_table_add(StartupTable &table, const StartupEntry *entries, size_t count);
/* The step registered as name; null when none is. */
StartupFn startup_table_find(StartupTable &table, const char *name);

/* The same on the one table that start-up and shut-down read. */
void startup_entries_add(const StartupEntry *entries, size_t count);
StartupFn startup_entry(const char *name);
/* Runs the step registered as name, when there is one; not traced. */
void startup_run(const char *name);
/* The table itself, for checking what the folders registered. */
StartupTable &startup_entries();

/* Typed reach into the higher folders; a null hook is a service not
   built yet, and the caller does without it as noted. */
struct StartupHooks {
    short (*path_tempfolder)();                                        // null: none made
    qlong (*startupfile)(const char *name, short path, uint32_t type);  // null: not loaded
    qlong (*dropload)(const char *name, short path);                    // null: not opened
    void (*dropload_markready)();                                       // null: nothing to do
    void (*translation_getpreferredlanguage)(char **code, char **name); // null: none known
    qlong (*packages_getsubfolders)(const char *name, qlong *count, short **paths); // null: none
    void (*sysabout_post)(const char *format, ...); // null: the about box hears nothing
    void (*jwind_notifyprocessactive)(qlong active); // null: nobody listens
    bool (*clue_startupwind)();                      // null: the clue window stays closed
    // Adds the path layer's messages to the application object's class.
    void (*path_addappmessages)(qorclass *c); // null: only the class's own messages
    // Adds the font tables' messages to the application object's class.
    void (*fontinfo_addappmessages)(qorclass *c); // null: no font-table messages
    // A named folder of the installation (support folder, application
    // folder, search path); 0 with its id. Null: looked for beside the
    // application alone.
    qerr (*path_sysnameinpath)(const char *name, short *path);
    // The type of a file in a folder as the format table tells it from the
    // name, without reading the file; 0 when none.
    uint32_t (*file_type)(const char *name, int16_t path); // null: every type unknown
};

StartupHooks &startup_hooks();

} // namespace qor
