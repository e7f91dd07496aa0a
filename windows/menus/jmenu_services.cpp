/*
** windows/menus/jmenu_services.cpp
** The command model as the application's menu commands reach it from
** the runtime layer: records passed as plain objects, items by id.
*/
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_enumerate_path.h"
#include "windows/menubar/jm.h"
#include "windows/wind/jwind.h"
#include "windows/windows_entries.h"

#include "runtime/application/interface/interface_hooks.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

// Lets callers that hold only plain object pointers or item ids reach the command model through a
// table of function pointers. jmenu_install_interface_hooks fills that table: model functions
// whose signatures already fit go in directly, the others behind the small adapters here. An
// adapter given records mostly compares class names before it casts, and one given an id looks the
// item up on each call, so nothing is cached between calls. The init hook has to run before
// records are made, since it sets up their classes.
void init() {
    jmenu_init();
    jwind_initclass();
}

// Symbols are unique per name, so comparing pointers is enough to tell the classes apart. A native
// menu whose reference is missing or is not a model menu falls through to null, like a record of
// any other class.
symbol *record_name(object *record) {
    symbol *classname = object_classname(record);
    if (classname == gensym("command"))
        return reinterpret_cast<t_jcommand *>(record)->c_name;
    if (classname == gensym("menu"))
        return reinterpret_cast<t_jmenu *>(record)->m_name;
    // A native menu answers for the model menu it shows.
    if (classname == gensym("_jm"))
        if (object *menu = jm_getreference(reinterpret_cast<t_jm *>(record)))
            if (object_classname(menu) == gensym("menu"))
                return reinterpret_cast<t_jmenu *>(menu)->m_name;
    return nullptr;
}

// Only a native menu is translated; any other object comes back unchanged, whatever its class, so
// a non-null answer is not proof of a model menu.
object *menu_object(object *menu) {
    if (object_classname(menu) != gensym("_jm"))
        return menu;
    object *shown = jm_getreference(reinterpret_cast<t_jm *>(menu));
    return shown && object_classname(shown) == gensym("menu") ? shown : nullptr;
}

void invalidate(symbol *command, object *menu, object *owner) {
    jmenu_command_invalidate(command, reinterpret_cast<t_jmenu *>(menu), owner);
}

qlong addenum(object *menu, object *command, const char *text) {
    // A native menu passes the name test but fails the class test, so callers must resolve it
    // through menu_object first. A refusal answers 0.
    if (record_name(menu) == nullptr || object_classname(menu) != gensym("menu") ||
        object_classname(command) != gensym("command"))
        return 0;
    return jmenu_addenum(reinterpret_cast<t_jmenu *>(menu),
                         reinterpret_cast<t_jcommand *>(command), text);
}

void clearenums(object *menu, object *command) {
    // A null menu is passed on as null, while a null command or a record of another class ends the
    // call here.
    if (command && object_classname(command) == gensym("command"))
        jmenu_clearenums(menu ? reinterpret_cast<t_jmenu *>(menu) : nullptr,
                         reinterpret_cast<t_jcommand *>(command));
}

void setdata(qlong id, object *data) {
    // Only the pointer is stored and no reference is taken here; an unknown id is ignored.
    if (t_jmenuitem *item = jmenuitem_fromid(id))
        item->i_data = data;
}

object *getdata(qlong id) {
    t_jmenuitem *item = jmenuitem_fromid(id);
    // Null means either an unknown id or an item without data.
    return item ? item->i_data : nullptr;
}

void enumerate_folder(object *menu, object *command, symbol *submenu, const char *label,
                      int16_t path, qlong (*filter)(uint32_t, const char *, int16_t),
                      void (*record)(void *, qlong, const char *, int16_t), void *context) {
    if (object_classname(menu) != gensym("menu") || object_classname(command) != gensym("command"))
        return;
    jmenu_enumerate_folder(reinterpret_cast<t_jmenu *>(menu),
                           reinterpret_cast<t_jcommand *>(command), submenu, label, path, filter,
                           record, context);
}

void enumerate_path(object *menu, object *command, int16_t path, qlong flags,
                    qlong (*filter)(uint32_t, const char *, int16_t), qlong typeflags,
                    object *items) {
    if (object_classname(menu) != gensym("menu") || object_classname(command) != gensym("command"))
        return;
    // Only menu and command are tested by class; the caller must ensure that items is a hashtab.
    jmenu_enumerate_path(reinterpret_cast<t_jmenu *>(menu), reinterpret_cast<t_jcommand *>(command),
                         path, flags, filter, typeflags, reinterpret_cast<hashtab *>(items), nullptr);
}

qlong getindex(qlong id) {
    t_jmenuitem *item = jmenuitem_fromid(id);
    // Positions start at 1, so 0 is free to mean an unknown id or an item in no menu: the first
    // item answers 1.
    return item && item->i_parent ? item->i_index : 0;
}

} // namespace

namespace qor {

void jmenu_install_interface_hooks() {
    InterfaceHooks &h = interface_hooks();
    h.jmenu_init = init;
    h.jmenu_interface_fromfile = jmenu_interface_fromfile;
    h.jmenu_command_setid = jmenu_command_setid;
    h.jmenu_process = jmenu_process;
    h.jm_update = jm_update;
    h.jmenu_command_setstate = jmenu_command_setstate;
    h.jmenu_command_getstate = jmenu_command_getstate;
    h.jmenu_command_enable = jmenu_command_enable;
    h.jmenu_command_enableall_fortarget = jmenu_command_enableall_fortarget;
    h.jmenu_command_invalidate = invalidate;
    h.record_name = record_name;
    h.menu_object = menu_object;
    h.jmenu_addenum = addenum;
    h.jmenu_clearenums = clearenums;
    h.jmenuitem_setdata = setdata;
    h.jmenuitem_getdata = getdata;
    h.jmenuitem_getindex = getindex;
    h.jmenu_enumerate_folder = enumerate_folder;
    h.jmenu_enumerate_path = enumerate_path;
    jmenu_install_extras_hooks();
}

} // namespace qor
