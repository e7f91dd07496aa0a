/*
** objects/objects_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "objects/objects_entries.h"
#include "objects/widgets/colorwell.h"
#include "objects/chooser/chooser.h"
#include "objects/chooser/playlist_component.h"
#include "objects/dictionary/dictview.h"
#include "objects/web/jglbox.h"
#include "objects/web/jweb.h"

#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "core/text/text_hooks.h"
#include "files/loading/loading_hooks.h"
#include "patcher/controller/controller_hooks.h"
#include "objects/dictionary/dictobj_registry.h"
#include "objects/events/loadbang_queue.h"
#include "objects/events/open_handlers.h"
#include "objects/registry/table_hook.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/application/application_hooks.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

// The one list of this folder's classes, in the order later classes
// expect. "key" and "keyup" come a second time here: start-up proper made
// them before the start-up folders.
void objects_initclasses() {
    // Entries run top to bottom, so a class that relies on an earlier one has to stay below it.
    // The names colorwell_initclass and svgcolor_initclass also stand in the interface list
    // further down; when both steps run, each is called twice and has to tolerate the second call.
    static constexpr void (*classes[])() = {
        menubar_initclass,
        loadbang_initclass,
        send_initclass,
        receive_initclass,
        value_initclass,
        print_initclass,
        abs_initclass,
        accum_initclass,
        active_initclass,
        bag_initclass,
        bangbang_initclass,
        change_initclass,
        closebang_initclass,
        error_initclass,
        expr_initclass,
        freebang_initclass,
        savebang_initclass,
        gate_initclass,
        grab_initclass,
        if_initclass,
        int_initclass,
        key_initclass,
        keyup_initclass,
        pack_initclass,
        pcontrol_initclass,
        unpack_initclass,
        trigger_initclass,
        thispatcher_initclass,
        route_initclass,
        switch_initclass,
        stripnote_initclass,
        random_initclass,
        select_initclass,
        setclock_initclass,
        colorwell_initclass,
        comment_initclass,
        slider_initclass,
        svgcolor_initclass,
        panel_initclass,
        tab_initclass,
        live_line_initclass,
    };
    // The initializers return nothing, so a class that could not be made is not noticed here and
    // the loop goes on to the next one.
    for (auto initclass : classes)
        initclass();
}

// The interface box classes of this folder, one a line, in the order the
// patcher's interface start-up makes them.
void objects_interfaceclasses() {
    static constexpr void (*classes[])() = {
        chooser_initclass,
        dictview_initclass,
        dvwindow_initclass,
        colorwell_initclass,
        closebutton_initclass,
        playcircle_initclass,
        svgcolor_initclass,
        calendargrid_initclass,
        textbutton_initclass,
        rslider_initclass,
        live_button_initclass,
        radiogroup_initclass,
        imovie_initclass,
        jglbox_initclass,
        jweb_initclass,
    };
    for (auto initclass : classes)
        initclass();
}

namespace {

// The array has static storage, so the pointer handed over at load time stays valid after the
// installer returns. The two list functions are single steps here: adding a class to either list
// needs no new row.
constexpr qor::StartupEntry object_steps[] = {
    {"obj2_init", obj2_init},
    {"key_initclass", key_initclass},
    {"keyup_initclass", keyup_initclass},
    {"objects_initclasses", objects_initclasses},
    {"objects_interfaceclasses", objects_interfaceclasses},
};

// Class initializers are only stored as pointers here, not called, so installing makes no class;
// that waits until start-up or a lower folder calls through.
void objects_install_hooks() {
    // The count comes from the array itself, five rows now, so an added row is passed on without
    // another edit.
    qor::startup_entries_add(object_steps, std::size(object_steps));
    qor::obex_hooks().dictobj_initclass = dictobj_initclass;
    qor::text_hooks().table_from_values = tabfromhandle;
    // The patchers, loading and application tables receive overlapping sets of the same loadbang
    // functions, so a call through one table reaches the same code as a call through another.
    qor::patchers_hooks().loadbang_queueobject = loadbang_queueobject;
    qor::patchers_hooks().loadbang_deleteobject = loadbang_deleteobject;
    qor::patchers_hooks().loadbang_suspend = loadbang_suspend;
    qor::patchers_hooks().loadbang_resume = loadbang_resume;
    qor::loading_hooks().loadbang_patcher = loadbang_patcher;
    qor::loading_hooks().loadbang_clearqueue = loadbang_clearqueue;
    qor::loading_hooks().loadbang_suspended = loadbang_suspended;
    qor::loading_hooks().opened_load = opened_load;
    qor::application_hooks().qnew_make = qnew_make;
    // The wrapper takes no arguments and drops whatever loadbang_suspend returns, while the
    // patchers table above takes the function directly.
    qor::application_hooks().loadbang_suspend = [] { loadbang_suspend(); };
    qor::application_hooks().loadbang_resume = loadbang_resume;
    qor::view_hooks().draglist_tree_new = playlist_component_new;
    // This hands over only the address and length of the static row array; a row's constructor
    // runs later, when its name is asked for.
    creation_table_install();
    qor::controller_hooks().named_dictionary_retain = qor::named_dictionary_retain;
    qor::controller_hooks().named_dictionary_release = qor::named_dictionary_release;
}

} // namespace

// The installer is local to this file, so this line alone gets it run; without it these steps and
// hooks would not be set.
QOR_INSTALL_HOOKS(objects_install_hooks);
