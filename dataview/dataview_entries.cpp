/*
** dataview/dataview_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "dataview/dataview_entries.h"
#include "dataview/preferences/file_preferences.h"

#include "boxes/base/boxes_hooks.h"
#include "core/hooks/install.h"
#include "core/registry/named_functions.h"
#include "dataview/watchpoints/tapwindow.h"
#include "core/objects/obex_hooks.h"
#include "dataview/console/console_clear.h"
#include "dataview/console/object_reveal.h"
#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"
#include "dataview/inspector/jinspector.h"
#include "dataview/inspector/inspectorcontroller.h"
#include "dataview/table/data_view_component.h"
#include "patcherview/view/view_hooks.h"
#include "files/loading/loading_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "windows/frame/frame_hooks.h"

#include <iterator>

namespace {

constexpr qor::StartupEntry dataview_steps[] = {
    {"qorwindow_initclass", qorwindow_initclass},
    {"qorwindow_shutdown", qorwindow_shutdown},
    {"filepreferences_initclass", filepreferences_initclass},
    {"jdatatree_initclass", jdatatree_initclass},
    {"jdatatest_initclass", jdatatest_initclass},
    {"jinspector_initclass", jinspector_initclass},
};

void dataview_install_hooks() {
    qor::startup_entries_add(dataview_steps, std::size(dataview_steps));
    DataViewComponent::install();
    qor::obex_hooks().object_consolepurge = object_consolepurge;
    qor::document_hooks().console_clear = qorwindowcontroller_clearall;
    qor::document_hooks().object_show = [](qlong count, object **objects, atom *data,
                                           bool only_if_visible) {
        (only_if_visible ? object_show_ifvisible : object_show)(static_cast<long>(count), objects,
                                                                data);
    };
    qor::view_hooks().qorwindow_attach = qorwindow_attach;
    qor::view_hooks().qorwindow_detach = qorwindow_detach;
    qor::frame_hooks().qorwindowcontroller_drawer = qorwindowcontroller_drawer;
    // The drawer's Inspector tab shows the window's sidebar inspector.
    qor::frame_hooks().inspectorcontroller_open = inspectorcontroller_open;
    // The View menu's Inspector Window shows the stand-alone inspector.
    qor::view_hooks().inspector_window_open = [](object *view) {
        return inspectorcontroller_open(view, 0, 0);
    };
    qor::loading_hooks().console_patcher = qorwindowcontroller_getstandalonepatcher;
    // The Watchpoints window: its rows follow the watchpoints, and other
    // modules open it by name.
    qor::boxes_hooks().watchpoints_addrow = [](object *wiretap) {
        tapviewer_addwiretap(wiretap, nullptr);
    };
    qor::boxes_hooks().watchpoints_redraw = tapcontroller_redraw;
    qor::named_function_add("tapcontroller_show", tapcontroller_show);
}

} // namespace

QOR_INSTALL_HOOKS(dataview_install_hooks);
