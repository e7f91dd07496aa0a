/*
** runtime/application/interface/interface_commands.cpp
** Menu commands on the application side: starting the command model and
** reading the interface definition at start-up, processing a chosen id,
** the enable rule that answers "updatecommand", the menu states before a
** menu opens, the colour listing, snap to grid and the overdrive command.
*/
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/application/documents/document_hooks.h"
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_hooks.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

extern "C" {
qlong g_qor_snaptogrid = 0;
extern uint8_t g_qor_lockpreempt;
}

namespace {
// While a native file dialog is open it owns the Edit commands.
int16_t s_interface_editmenuoverride = 0;
} // namespace

namespace {

using qor::ApplicationObject;

constexpr qlong four(const char (&c)[5]) {
    return static_cast<qlong>(static_cast<uint32_t>(c[0]) << 24 |
                              static_cast<uint32_t>(c[1]) << 16 |
                              static_cast<uint32_t>(c[2]) << 8 | static_cast<uint32_t>(c[3]));
}

symbol *sym(const char *name) { return gensym(name); }

qor::InterfaceHooks &hooks() { return qor::interface_hooks(); }

symbol *record_name(object *record) {
    auto name = hooks().record_name;
    return name && record ? name(record) : nullptr;
}

void setstate(symbol *command, qlong state) {
    if (auto set = hooks().jmenu_command_setstate)
        set(command, state);
}

void enable(symbol *command, qlong flag) {
    if (auto set = hooks().jmenu_command_enable)
        set(command, flag);
}

void invalidate(symbol *command, object *menu, object *owner) {
    if (auto rebuild = hooks().jmenu_command_invalidate)
        rebuild(command, menu, owner);
}

// The command symbols are made once; the rule below compares with them.
struct CommandSymbols {
    symbol *openrecent, *tracestep, *tracecontinue, *traceabort, *tracepause, *getassoc,
        *traceenable, *tracedisable, *stopscheduler, *resume, *removeallwiretaps, *minimize,
        *restore, *refresh, *prev, *openrecentproject, *newproj, *yezaudio, *yezplivet,
        *snippetinfo;
};
CommandSymbols *s_commands = nullptr;

void interface_linkfunctions() {
    if (s_commands)
        return;
    static CommandSymbols made = {
        sym("openrecent"),   sym("tracestep"),         sym("tracecontinue"), sym("traceabort"),
        sym("tracepause"),   sym("getassoc"),          sym("traceenable"),   sym("tracedisable"),
        sym("stopscheduler"), sym("resume"),           sym("removeallwiretaps"),
        sym("minimize"),     sym("restore"),           sym("refresh"),       sym("prev"),
        sym("openrecentproject"), sym("newproj"),      sym("yezaudio"),      sym("yezplivet"),
        sym("snippetinfo")};
    s_commands = &made;
}

bool scheduler_stopped() { return g_qor_ouchstop != 0; }

qlong wiretap_count() {
    auto count = qor::application_hooks().wiretap_count;
    return count ? count() : 0;
}

// Step 8: a command named like an attribute holding a long shows it as
// its check mark (how preference toggles show theirs); no opinion on
// whether it is enabled.
qlong attribute_checkmark(ApplicationObject *x, symbol *command) {
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(x, command, &argc, &argv) == QERR_NONE && argc > 0 &&
        atom_gettype(argv) == ATOM_LONG)
        setstate(command, atom_getlong(argv));
    if (argv)
        sysmem_freeptr(argv);
    return -1;
}

void *qor_updatecommand(ApplicationObject *x, object *record) {
    interface_linkfunctions();
    const CommandSymbols &c = *s_commands;
    symbol *command = record_name(record);
    if (!command)
        return reinterpret_cast<void *>(qlong(-1));
    qlong result = -1;
    if (command == c.openrecent || command == c.openrecentproject)
        invalidate(command, nullptr, nullptr);
    if (command == c.tracestep || command == c.tracecontinue || command == c.traceabort)
        result = msg_debug_canstep() != 0;
    else if (command == c.tracepause)
        result = msg_debug_canpause() != 0;
    else if (command == c.stopscheduler)
        result = object_attr_getlong(x, sym("disableschedstop")) ? 0 : !scheduler_stopped();
    else if (command == c.resume)
        result = scheduler_stopped();
    else if (command == c.removeallwiretaps)
        result = wiretap_count();
    else if (command == sym("subwindow") || command == sym("subwindow2")) {
        invalidate(command, nullptr, nullptr);
        result = attribute_checkmark(x, command);
    } else if (command == sym("reference"))
        result = qor_reference_enable(command);
    else if (command == c.newproj)
        result = 1;
    else
        result = attribute_checkmark(x, command);
    return reinterpret_cast<void *>(result);
}

// Icon indexes 143 to 159 name the colours; the menus here show none.
void qor_listcolors(ApplicationObject *, object *menu, object *command) {
    auto add = hooks().jmenu_addenum;
    if (!add)
        return;
    for (int i = 0; i < 17; ++i)
        add(menu, command, "");
}

void qor_listrecent(ApplicationObject *, object *menu, object *command) {
    if (auto list = hooks().recent_enumerate)
        list(menu, command);
}

void qor_listrecentprojects(ApplicationObject *, object *menu, object *command) {
    if (auto list = hooks().recent_project_enumerate)
        list(menu, command);
}

void qor_listtemplates(ApplicationObject *, object *menu, object *command) {
    if (auto list = hooks().templates_enumerate)
        list(menu, command);
}

void qor_listeditors(ApplicationObject *, object *menu, object *command) {
    if (auto list = qor::application_hooks().prefeditors_enumerate)
        list(menu, command);
}

void qor_refreshmenu(ApplicationObject *, object *record) {
    if (symbol *command = record_name(record))
        invalidate(command, nullptr, nullptr);
}

qlong snaptogrid_notify(object *patcher, void *) {
    object_method(patcher, sym("snaptogrid_notify"));
    return 0;
}

void qor_snaptogrid(ApplicationObject *, qlong value) {
    if (value == g_qor_snaptogrid)
        return;
    g_qor_snaptogrid = value;
    setstate(sym("snaptogrid"), value);
    patcher_eachdo(snaptogrid_notify, nullptr);
}

// The paste-from menus are listed again once after each snippet update.
// The Edit menu's is listed only once it first opens: listing walks the
// packages' folders, which start-up should not wait for.
struct PasteFrom {
    const char *menu;
    const char *command;
    bool dirty;
    bool opened;
};
PasteFrom s_pastefrom[] = {
    {"patchercontextmenu_box", "pastefrom_box", false, true},
    {"patchercontextmenu_dsp.yez", "pastefrom_dsp.yez", false, true},
    {"patchercontextmenu_wug.yez", "pastefrom_wug.yez", false, true},
    {"editmenu", "pastefrom", false, false},
};

void refresh_pastefrom(ApplicationObject *x, symbol *menu) {
    for (PasteFrom &p : s_pastefrom) {
        if (menu != sym(p.menu) || (p.dirty && p.opened))
            continue;
        p.dirty = p.opened = true;
        invalidate(sym(p.command), nullptr, &x->ob);
    }
}

void qor_dbupdated(ApplicationObject *) {
    for (PasteFrom &p : s_pastefrom)
        p.dirty = false;
}

void qor_updateclippings(ApplicationObject *x) { invalidate(sym("pastefrom"), nullptr, &x->ob); }

void qor_updatemenu(ApplicationObject *x, object *menu) {
    if (symbol *name = record_name(menu))
        refresh_pastefrom(x, name);
    interface_setmenus_forwindow(x->activewindow, menu);
}

} // namespace

namespace qor {

bool interface_pastefrom_waits(object *command) {
    symbol *name = record_name(command);
    for (const PasteFrom &p : s_pastefrom)
        if (name == sym(p.command))
            return !p.opened;
    return false;
}

// The overdrive switch shows in its command: checked while on, and
// offered only while no hold keeps it where it is.
void interface_overdrive_changed(qlong value) {
    setstate(gensym("overdrive"), value);
    enable(gensym("overdrive"), g_qor_lockpreempt == 0);
}

void application_addmenuflagmessages(qorclass *c) {
    class_addmethod(c, as_method(qor_snaptogrid), "snaptogrid", ATOM_LONG, 0);
    application_addenginemessages(c);
}

void application_addinterfacelistings(qorclass *c) {
    class_addmethod(c, as_method(qor_listrecent), "listrecent", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listrecentprojects), "listrecentprojects", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listtemplates), "listtemplates", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listcolors), "listcolors", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_listeditors), "listeditors", ATOM_CANT, 0);
}

void application_addinterfaceupdates(qorclass *c) {
    class_addmethod(c, as_method(qor_dbupdated), "dbupdated", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_updatemenu), "updatemenu", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_refreshmenu), "refreshmenu", ATOM_CANT, 0);
}

void application_addclippingsupdate(qorclass *c) {
    class_addmethod(c, as_method(qor_updateclippings), "updateclippings", 0);
}

} // namespace qor

namespace {

// Where an interface file is read: the interface language's copy when it
// brings one, else the installation's folder.
int16_t interface_filefolder(const char *name, int16_t installed) {
    int16_t folder = 0;
    auto find = hooks().translation_getinterfacepath;
    if (find && find(name, &folder) == QERR_NONE && folder)
        return folder;
    return installed;
}

} // namespace

extern "C" {

void interface_init() {
    sym("g_qor_snaptogrid")->thing = reinterpret_cast<object *>(&g_qor_snaptogrid);
    interface_linkfunctions();
    int16_t folder = 0;
    auto find = qor::startup_hooks().path_sysnameinpath;
    if (!find || find("interfaces", &folder) != QERR_NONE) {
        cpost("no interfaces folder, you are in serious trouble!\n");
        return;
    }
    if (auto init = hooks().jmenu_init)
        init();
    if (auto read = hooks().jmenu_interface_fromfile)
        read("qorinterface.json", interface_filefolder("qorinterface.json", folder));
    if (auto themes = qor::document_hooks().jcolor_initthemes)
        themes(folder);
    if (auto setid = hooks().jmenu_command_setid) {
        setid(sym("quit"), four("quit"));
        setid(sym("about"), four("abou"));
        setid(sym("preferences"), four("pref"));
    }
}

object *interface_gettopwindow() {
    ApplicationObject *x = qor::application();
    return x ? x->activewindow : nullptr;
}

object *interface_gettopnonfloatingwindow() {
    ApplicationObject *x = qor::application();
    return x ? x->activenonfloatingwindow : nullptr;
}

void interface_editmenuoverride_enable(qlong flag) {
    s_interface_editmenuoverride = static_cast<int16_t>(flag);
}

// Commands whose receiver is a window or its owner are off without one;
// a native dialog that owns the Edit commands keeps them on.
void interface_setmenus_default() {
    if (auto all = hooks().jmenu_command_enableall_fortarget) {
        all(sym("owner"), 0);
        all(sym("window"), 0);
    }
    if (!s_interface_editmenuoverride)
        return;
    for (const char *name : {"cut", "copy", "paste", "undo", "redo", "selectall"})
        enable(sym(name), 1);
}

// The window's owner answers for the "owner" commands; a menu object with
// an "update" method (the one a platform menu shows) brings its own
// commands up to date with it.
void interface_setmenus_forwindow(object *window, object *menu) {
    if (s_interface_editmenuoverride) {
        interface_setmenus_default();
        return;
    }
    object *owner = nullptr;
    if (window) {
        if (object_classname(window) == sym("jwind")) {
            if (auto all = hooks().jmenu_command_enableall_fortarget)
                all(sym("window"), 1);
        } else {
            interface_setmenus_default();
        }
        if (zgetfn(window, sym("getassoc")))
            owner = static_cast<object *>(object_method(window, sym("getassoc")));
        const bool closes = zgetfn(window, sym("canclose")) &&
                            object_method(window, sym("canclose")) != nullptr;
        enable(sym("close"), closes);
        enable(sym("selectwindow"), window != interface_gettopwindow());
    } else {
        interface_setmenus_default();
    }
    // A platform menu is brought up to date through the menu object it
    // shows: the platform record itself has no items to enable.
    object *shown = menu && hooks().menu_object ? hooks().menu_object(menu) : menu;
    if (shown && zgetfn(shown, sym("update")))
        object_method(shown, sym("update"), shown, owner);
    symbol *menuname = record_name(menu);
    if (menuname == sym("windowmenu") || menuname == sym("windowsubmenu"))
        invalidate(sym("window"), nullptr, nullptr);
    if (sym("__wug_matrix_probe_receive")->thing)
        setstate(sym("showmatrixprobe"), 1);
}

qlong qor_reference_enable(symbol *command) {
    object *front = interface_gettopwindow();
    if (!front || !zgetfn(front, sym("reference_enable")))
        return 1;
    return reinterpret_cast<qlong>(object_method(front, sym("reference_enable"), command));
}

int16_t interface_process(qlong id, object *window) {
    auto process = hooks().jmenu_process;
    const qlong result = process ? process(id, window) : -1;
    if (auto update = hooks().jm_update)
        update();
    return static_cast<int16_t>(result);
}

} // extern "C"
