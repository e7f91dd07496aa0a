/*
** windows/frame/drawercontroller_preferences.cpp
** The drawer's preferences on the application object: whether new and
** help patchers open with the drawer, and the hidden width of drawers
** whose view has none of its own.
*/
#include "windows/frame/drawercontroller.h"

#include "core/attributes/attr_answer.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

char s_drawercontroller_newpatchershowsdrawer = 1;
char s_drawercontroller_helppatchershowsdrawer = 1;
qlong s_drawercontroller_width = 400;

namespace {

qerr width_get(void *, object *, qlong *argc, atom **argv) {
    return qor::attr_answer_long(argc, argv, s_drawercontroller_width);
}

qerr width_set(void *, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_GENERIC;
    s_drawercontroller_width = atom_getlong(argv);
    return QERR_NONE;
}

} // namespace

// Defined once the application object exists (until then each call tries
// again), and once on each application object's class.
extern "C" void drawercontroller_initpreferences(void) {
    qorclass *app = preferences_class();
    if (!app || class_attr_get(app, gensym("drawerwidth")))
        return;
    preferences_defineoption("newpatchershowsdrawer", "New Patcher Shows Sidebar", "Interface",
                             &s_drawercontroller_newpatchershowsdrawer, nullptr, 0);
    preferences_defineoption("helppatchershowsdrawer", "Help Patcher Shows Sidebar", "Interface",
                             &s_drawercontroller_helppatchershowsdrawer, nullptr, 0);
    preferences_define("drawerwidth", "long", "Patcher Drawer Width", nullptr, "Drawer", 0,
                       qor::as_method(width_get), qor::as_method(width_set),
                       PREFERENCES_FLAG_INVISIBLE);
}
