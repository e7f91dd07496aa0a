/*
** runtime/application/application_hooks.h
** What the application object asks of the folders above it: the legacy
** "qnew" class behind "#N", the preference attributes, the quit sequence,
** marking every window clean, the load-bang suspension, the cursor and
** relaunch, the open dialog, the patcher made from a device document,
** the About window, the MIDI setup window and port listing, and the
** object catalogue's two messages. Each folder fills its slots
** when the library loads; a null slot is a service not built yet, and
** the handler does without it as noted.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstdint>

namespace qor {

struct ApplicationHooks {
    // One object of the legacy "qnew" class, made with its creation
    // routine; the caller frees it. Null: "#N" stays unbound.
    object *(*qnew_make)();
    // Adds the preference attributes to the class. Null: none added.
    void (*preferences_qorclass)(qorclass *c);
    // Writes the default preference values into the application object.
    // Null: nothing written.
    void (*preferences_defaults)();
    // The window layer's quit sequence, which may be refused. Null: the
    // run loop ends at once.
    void (*wind_quit)();
    // Marks every window's document as saved. Null: there are no windows.
    void (*wind_allclean)();
    // Nesting suspension of load bangs. Null: load bangs are never held.
    void (*loadbang_suspend)();
    void (*loadbang_resume)();
    // Hides or shows the pointer. Null: nothing happens.
    void (*cursor_setvisible)(bool visible);
    // Starts a new copy of the program with the same arguments: 0, else
    // -1. Null: -1.
    qlong (*relaunch)();
    // The open-file dialog among `count` types: 0 with the chosen name
    // and folder, else non-zero (cancel). Null: cancel.
    qerr (*open_dialog)(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                        int16_t count);
    // A patcher made from device data under the name; null when none
    // results. Null: no patcher is made.
    object *(*lowload_jpatcher_fromqdev_data)(const char *name, const char *data, qlong size);
    // The menu of the installation's preference editors, and opening the
    // editor of a chosen item. Null: the menu stays empty.
    void (*prefeditors_enumerate)(object *menu, object *command);
    void (*prefeditors_fromcmd)(qlong id);
    // Defines a class-name substitution for text typed into object boxes:
    // name, then the atoms of its replacement. Null: "definesubstitution"
    // is accepted and nothing is defined.
    void (*substitute_set)(symbol *name, qlong argc, atom *argv);
    // Shows the About window (windows). Null: "about" does nothing.
    void (*about_show)();
    // ---- MIDI (midiaudio/) ----
    // Opens the MIDI setup window ("midisetup"). Null: nothing happens.
    void (*midi_setup)();
    // Posts the MIDI input and output ports ("midilist"). Null: nothing
    // is posted.
    void (*midi_listinfo)();
    // ---- watchpoints (boxes/) ----
    // The number of watchpoints on patch lines: "removeallwiretaps" is
    // enabled while it is not 0. Null: there are none.
    qlong (*wiretap_count)();
    // ---- the object catalogue (browser/) ----
    // Files an object under one more category ("addobjecttocategory"),
    // and sets a category's badge ("setbadgeforcategory"). Null: nothing.
    void (*objdata_addobjecttocategory)(symbol *objectname, symbol *category);
    void (*objdata_setcategorybadge)(symbol *category, symbol *badge);
};

ApplicationHooks &application_hooks();

} // namespace qor
