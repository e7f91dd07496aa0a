/*
** boxes/boxes_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "boxes/boxes_entries.h"
#include "patcher/controller/controller_hooks.h"

#include "boxes/groups/jboxgroup.h"
#include "boxes/layers/box_layer.h"
#include "boxes/base/box_record.h"
#include "boxes/bpatcher/jbpatcher.h"
#include "boxes/base/jbox_geometry.h"
#include "boxes/lines/patchline_connection.h"
#include "boxes/lines/patchline_record.h"
#include "boxes/messagebox/jmessage.h"
#include "boxes/objectbox/inout_box.h"
#include "boxes/objectbox/jnewobj.h"
#include "boxes/objectbox/placeholder_object.h"
#include "boxes/pvar/pvar.h"
#include "boxes/text/textfield.h"
#include "boxes/watchpoints/wiretap.h"
#include "core/attributes/attr_internal.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/application/application_hooks.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

// The one list of this folder's classes, in the order they are made.
void boxes_initclasses() {
    // The array order is the order of creation, so a new class goes after the classes it relies
    // on.
    static constexpr void (*classes[])() = {
        pvar_initclass,
        jpatchline_initclass,
        boxlayer_initclass,
        jbox_placeholder_initclass,
        jbogus_initclass,
        textfield_initclass,
        jnewobj_initclass,
        jmessage_initclass,
        jinlet_initclass,
        joutlet_initclass,
        jboxgroup_initclass,
        jbpatcher_initclass,
        wiretap_initclass,
    };
    for (auto initclass : classes)
        initclass();
}

namespace {

// Has static storage, so the entry stays valid after boxes_install_hooks returns.
constexpr qor::StartupEntry box_steps[] = {
    {"boxes_initclasses", boxes_initclasses},
};

// Fills the function tables through which lower folders call into this one without including its
// headers. The class list isn't run here: it is only registered as a start-up step and offered as
// a hook.
void boxes_install_hooks() {
    qor::startup_entries_add(box_steps, std::size(box_steps));
    qor::obex_hooks().freshbox_take = qor::freshbox_take;
    qor::application_hooks().substitute_set = substitute_set;
    qor::patchers_hooks().newobj_stdargs = jnewobj_stdargs;
    // A reference, not a copy: the assignments below must land in the shared table.
    qor::PatchersHooks &patchers = qor::patchers_hooks();
    patchers.box_id = qor::box_id;
    patchers.box_setid = qor::box_setid;
    patchers.box_varname = qor::box_varname;
    // The same lookup goes to two places, the attribute code here and the patcher's table on the
    // next line, so both resolve a box to its object alike.
    qor::attr_box_object_install(qor::box_object);
    patchers.box_object = qor::box_object;
    patchers.box_mark = qor::box_mark;
    patchers.box_savedtext = qor::box_savedtext;
    patchers.box_redraw_spooled = qor::box_redraw_spooled;
    patchers.box_update_before_vis = qor::box_update_before_vis;
    patchers.line_ends = qor::line_ends;
    patchers.line_update = qor::line_update;
    patchers.line_mark = qor::line_mark;
    patchers.line_joins = qor::line_joins;
    patchers.line_report = qor::patchline_report;
    patchers.pvar_connectsym = qor::pvar_listener_connect;
    patchers.pvar_disconnectsym = qor::pvar_listener_disconnect;
    patchers.boxgroups_appendtodictionary = jboxgroup_appendtodictionary;
    patchers.boxgroups_fromdictionary = jboxgroup_restorefromdictionary;
    // The patcher can reach the same list that start-up runs. An initclass function in the list
    // therefore has to bear a second call, as jbpatcher_initclass does with std::call_once.
    patchers.box_initclasses = boxes_initclasses;
    qor::controller_hooks().boxgroups_appendcopy = qor::jboxgroup_appendcopytodictionary;
    // The lambda turns the function's result into the bool the hook returns; having no captures,
    // it converts to a plain function pointer.
    patchers.box_containsbpatcher = [](object *box) { return jbox_containsbpatcher(box) != 0; };
    patchers.box_path = jbox_get_boxpath;
    qor::box_geometry_install();
    // Watchpoints: the application's command count and the repaint when
    // tracing changes.
    qor::application_hooks().wiretap_count = wiretap_count;
    qor::runtime_seams().watchpoints_redraw = wiretap_redraw;
}

} // namespace

// Installs the hooks when the library is loaded, ahead of the start-up steps that
// boxes_install_hooks registers.
QOR_INSTALL_HOOKS(boxes_install_hooks);
