/*
** parameters/parameters_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "parameters/parameters_entries.h"

#include "boxes/base/boxes_hooks.h"
#include "core/classes/classes_hooks.h"
#include "core/hooks/install.h"
#include "core/objects/obex_hooks.h"
#include "parameters/objects/attr_param.h"
#include "parameters/objects/class_parameters.h"
#include "parameters/api/param_api_object.h"
#include "parameters/api/parameter_api.h"
#include "parameters/banks/parameter_banks.h"
#include "parameters/colors/param_global.h"
#include "parameters/objects/parameter_contextmenu.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_mapping_overlay.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/presets/preset_box.h"
#include "parameters/snapshots/snapshot_window.h"
#include "parameters/windows/param_hub_window.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/view/view_hooks.h"
#include "windows/frame/frame_hooks.h"
#include "qor/parameter.h"
#include "qor/snapshot.h"
#include "qor/symbol.h"
#include "runtime/startup/startup_hooks.h"

#include <iterator>

// Brings up the parameter classes and hands this folder's functions to lower folders as pointers.
// It works in stages: the installer at the bottom fills the hook tables, the object system later
// reaches parameter_init through its table, and the interface classes wait for a start-up step of
// their own. Most slots take a function as it is; small lambdas fit the rest to the signature or
// component type that the view folder uses.
void parameter_init() {
    param_object_initclass();
    // The returned symbols are dropped; the calls are made only so that these names are already in
    // the symbol table.
    for (const char *name :
         {"param_global_instance", "live_current_colors", "liveowner", "juv_device", "qorpcre", "execute"})
        gensym(name);
    parameter_symbol_init();
    parameter_infocode_init();
    attr_param_init();
    param_global_init();
    param_hub_initclass();
    param_datatimers_initclass();
    param_api_initclass();
}

// Releases the global colours only; the classes and symbols made by parameter_init are not undone
// here.
void parameter_free() { param_global_free_colors(); }

namespace {

// The interface box classes of this folder, in the order the patcher's
// interface start-up makes them.
void (*const interface_classes[])() = {jpreset_initclass, parameter_map_init, snapshotwindow_initclass,
                                       param_hub_window_initclass};

// Runs as a start-up step rather than from parameter_init, and keeps to the order of the array.
void parameters_interfaceclasses() {
    for (auto make : interface_classes)
        make();
}

// The array has static life, so the pointer given to startup_entries_add stays good after the
// installer returns.
constexpr qor::StartupEntry parameters_steps[] = {
    {"parameters_interfaceclasses", parameters_interfaceclasses},
};

// Only stores pointers and registers the step; it calls no parameter function, so it does not need
// the classes to exist yet. A new service for a lower folder needs its slot filled here.
void parameters_install_hooks() {
    qor::startup_entries_add(parameters_steps, std::size(parameters_steps));
    qor::ObexHooks &obex = qor::obex_hooks();
    // This slot is how the object system gets to parameter_init and, at the end, parameter_free,
    // without naming this folder.
    obex.parameter_init = parameter_init;
    obex.parameter_free = parameter_free;
    qor::patchers_hooks().parameter_hub = parameter_get_hub_for_patcher;
    obex.object_parameter_alloc = object_parameter_alloc;
    qor::classes_hooks().parameter_init = class_parameter_init;
    qor::classes_hooks().parameter_register_default_color_flags =
        param_global_register_default_color;
    qor::patchers_hooks().snapshotlist_new = patcher_snapshotlist_setup;
    qor::patchers_hooks().snapshotlist_deleteall = snapshotlist_deleteallsnapshots;
    qor::patchers_hooks().snapshotlist_initial_restore = snapshotlist_initial_restore;
    qor::patchers_hooks().snapshotlist_rewriteorigin = snapshotlist_rewriteorigin;
    // Parameter lookup, banks and mappings go to the controller side through one table. The
    // mapping slots take the direct functions, which the caller runs at once and which answer with
    // a result code.
    qor::ControllerHooks &controller = qor::controller_hooks();
    controller.parameter_object = object_parameter_get_param_object;
    controller.banks_count = param_banks_getbankcount;
    controller.banks_name = param_banks_getbankname;
    controller.banks_paramnames = param_banks_getbankparamnames;
    controller.banks_new = param_banks_newbank_fromcontroller;
    controller.banks_edit = param_banks_editbank_fromcontroller;
    controller.banks_delete = param_banks_deletebank_fromcontroller;
    controller.map_create = parameter_map_docreate_direct;
    controller.map_delete = parameter_map_dodelete_direct;
    controller.map_update = parameter_map_doupdate_direct;
    controller.map_appendtodictionary = parameter_map_appendtodictionary;
    controller.map_fromdictionary = parameter_map_fromdictionary_direct;
    qor::BoxesHooks &boxes = qor::boxes_hooks();
    boxes.parameter_contextmenuitems = object_parameter_getcontextmenuitems;
    boxes.parameter_contextaction = object_parameter_contextaction;
    boxes.parameter_color_get = object_parameter_color_get;
    qor::frame_hooks().snapshotwindow_showsidebar = snapshotwindow_showsidebar;
    qor::frame_hooks().parameter_map_showmappings = parameter_map_showmappings;
    qor::ViewHooks &view = qor::view_hooks();
    view.snapshot_window_open = snapshotwindow_open;
    view.parameter_getparamname = parameter_api_getparamname;
    view.parameter_ismapped = parameter_map_ismapped;
    view.parameter_objectismappable = parameter_api_objectismappable;
    view.parameter_objectisparameter = parameter_api_objectisparameter;
    view.parameter_getparameterenablestate = parameter_api_getparameterenablestate;
    // Captures nothing, so it converts to a plain function pointer; whatever
    // parameter_map_mappingenabled returns is dropped.
    view.parameter_mappingenabled = [](object *patcher, symbol *kind, long on) {
        parameter_map_mappingenabled(patcher, kind, on);
    };
    // The kind starts as null, so the view gets null unless the call fills it in. The second
    // result is declined by passing null.
    view.parameter_ismapping = [](object *patcher) {
        symbol *kind = nullptr;
        parameter_map_ismapping(patcher, &kind, nullptr);
        return kind;
    };
    view.parameter_deletemap_forsource = [](object *patcher, symbol *kind, symbol *name) {
        parameter_map_deletemap_forsource(patcher, kind, name);
    };
    // The view passes a plain component, so the cast checks that it is a patcher canvas; any other
    // component, or null, yields no overlay. Nothing here keeps the new overlay, so the caller has
    // to own it.
    view.mapping_overlay_new = [](juce::Component *canvas) -> juce::Component * {
        auto *c = dynamic_cast<PatcherComponent *>(canvas);
        return c ? new ParameterMappingOverlay(c) : nullptr;
    };
    // The overlay's type is checked but the view's is not: the caller must pass a real
    // patcherview. The overlay then follows that view's own mapping flag.
    view.mapping_overlay_update_visibility = [](juce::Component *overlay, object *view) {
        if (auto *o = dynamic_cast<ParameterMappingOverlay *>(overlay); o && view)
            o->updateVisibility(reinterpret_cast<patcherview *>(view)->v_ismappingenabled != 0);
    };
    // A null overlay, which mapping_overlay_new can return, fails the cast and the call does
    // nothing.
    view.mapping_overlay_enable = [](juce::Component *overlay, bool on, symbol *kind, jrgb *colour) {
        if (auto *o = dynamic_cast<ParameterMappingOverlay *>(overlay))
            o->enableMapping(on, kind, colour);
    };
}

} // namespace

// Has the installer run as the library loads, before anything can ask the tables for a parameter
// service.
QOR_INSTALL_HOOKS(parameters_install_hooks);
