/*
** windows/windows_entries.cpp
** This folder's entries, and the services it hands down to lower folders
** through their hook tables when the library is loaded.
*/
#include "styles/styles_hooks.h"
#include "windows/dialogs/color_panel.h"
#include "windows/dialogs/font_panel.h"
#include "windows/windows_entries.h"
#include "windows/menus/jmenu_tables.h"
#include "windows/auxiliary/jpopupholder.h"

#include "core/hooks/install.h"
#include "core/legacy/legacy_keystate.h"
#include "core/posting/posting_hooks.h"
#include "files/loading/loading_hooks.h"
#include "files/paths/paths_hooks.h"
#include "files/translation/translation.h"
#include "files/xml/xml_hooks.h"
#include "qor/filedialog.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "runtime/application/application_hooks.h"
#include "patcher/clipboard/clipboard_hooks.h"
#include "patcher/controller/controller_hooks.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "patcher/recovery/recovery_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/workspace/workspace.h"
#include "runtime/application/documents/document_hooks.h"
#include "windows/dialogs/alert_utils.h"
#include "patcher/attributes/attributes_hooks.h"
#include "windows/clue/clue_window.h"
#include "runtime/application/interface/interface_hooks.h"
#include "windows/menus/jmenu_pathwatcher.h"
#include "windows/toolbars/jtoolbar.h"
#include "runtime/events/eventpump.h"
#include "patcher/prototypes/patcher_templates.h"
#include "windows/wind/wind_refresh.h"
#include "windows/menus/command_lookup.h"
#include "windows/menus/jmenu.h"
#include "windows/menubar/jm.h"
#include "windows/dialogs/jdialog.h"
#include "windows/dialogs/folder_utils.h"
#include "windows/menus/jmenu_enumerate_path.h"
#include "windows/wind/jwind.h"
#include "windows/wind/window_find.h"
#include "windows/frame/tabs/tab_menu.h"
#include "windows/frame/drawercontroller.h"
#include "windows/menus/jmenu_record.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/frame/bars/mouse_hider.h"
#include "windows/system/system_services.h"
#include "patcherview/view/view_hooks.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/frame/view_frame_services.h"
#include "platform/system/user_locale.h"
#include "qor/sysmenu.h"
#include "windows/auxiliary/auxiliary_windows.h"

#include <iterator>

// Least forms until the code they stand for is built.
void sysabout_post(const char *format, ...) { (void)format; }

namespace {

// The cast gives null both for a null component and for one of another class. The frame hooks
// below rely on this: given such a component they do nothing, or answer 0, false or null.
PatcherFrameComponent *as_frame(juce::Component *c) { return dynamic_cast<PatcherFrameComponent *>(c); }

// The frame around every view that has a window of its own, and what the
// views ask of it.
// The command model's pieces a view's commands and enablers read.
void install_view_command_hooks(qor::ViewHooks &h) {
    // The group comes first and the command second, in the hook as in the call; the answer is
    // widened to long to fit the signature written here.
    h.command_group_contains = [](symbol *group, symbol *command) -> long {
        return long(jcommandgroup_contains(group, command));
    };
    h.command_settext = [](symbol *command, const char *text) { jmenu_command_settext(command, text); };
    // Found by identity among the live records: a name is never read as one.
    h.command_record_name = [](const void *word) -> symbol * {
        // Walks the command table from the start and compares addresses, so the cost grows with
        // the number of commands. The word itself is not dereferenced: a pointer that is no record
        // in the table matches nothing and gives null.
        for (const auto &[name, record] : qor::menu_tables().commands)
            if (static_cast<const void *>(record) == word)
                return name;
        return nullptr;
    };
    h.command_clearenums = [](symbol *command) {
        // The symbol has to be turned into its record first. A command with no record is left
        // alone, and jmenu_clearenums is then not called.
        if (object *record = jcommand_lookup(command))
            jmenu_clearenums(nullptr, reinterpret_cast<t_jcommand *>(record));
    };
    h.menu_addenum_item = [](object *menu, object *command, const char *text, long value,
                             long enabled) {
        // Starts as null so that the test after the call can tell whether jmenu_addenum2 handed
        // back an item. The value and the enabled state are set on that item afterwards; with no
        // item both are dropped.
        t_jmenuitem *item = nullptr;
        jmenu_addenum2(reinterpret_cast<t_jmenu *>(menu), reinterpret_cast<t_jcommand *>(command),
                       text, &item);
        if (item) {
            item->i_value = value;
            qor::jmenuitem_setenabled(item, enabled);
        }
    };
    h.frame_invalidate_toolbar = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->invalidateToolbar();
    };
    h.frame_update_toolbar_positions = [](juce::Component *c) {
        // Asks for the toolbars at positions 0 to 3. A position for which the frame returns null
        // is skipped, and the others are still updated.
        if (auto *f = as_frame(c))
            for (int i = 0; i < 4; i++)
                if (auto *toolbar = f->getPatcherToolbarComponent(i))
                    toolbar->updateAllItemPositions(false);
    };
    // The drawer hooks share one shape: the second argument is unnamed and ignored, and a null
    // controller is a no-op. The cast does not check the type, so the object passed must really be
    // a t_drawercontroller.
    h.drawercontroller_mappings = [](object *controller, void *) {
        if (controller)
            drawercontroller_mappings(reinterpret_cast<t_drawercontroller *>(controller));
    };
    h.drawercontroller_search = [](object *controller, void *) {
        if (controller)
            drawercontroller_search(reinterpret_cast<t_drawercontroller *>(controller));
    };
    // The inspector entry takes one argument more than its neighbours; through this hook it is
    // fixed at 0.
    h.drawercontroller_inspector = [](object *controller, void *) {
        if (controller)
            drawercontroller_inspector(reinterpret_cast<t_drawercontroller *>(controller), 0);
    };
    h.drawercontroller_snapshots = [](object *controller, void *) {
        if (controller)
            drawercontroller_snapshots(reinterpret_cast<t_drawercontroller *>(controller));
    };
    h.drawercontroller_reference = [](object *controller, void *) {
        if (controller)
            drawercontroller_reference(reinterpret_cast<t_drawercontroller *>(controller));
    };
    h.drawercontroller_qorwindow = [](object *controller, void *) {
        if (controller)
            drawercontroller_qorwindow(reinterpret_cast<t_drawercontroller *>(controller));
    };
}

// Fills the command and drawer slots first, then the slots that create and drive a frame. Both
// sets go into the same table, so one call serves for the two.
void install_frame_hooks(qor::ViewHooks &h) {
    install_view_command_hooks(h);
    // The new frame is returned as a bare pointer and not kept here, so the caller must take
    // charge of it.
    h.frame_new = [](object *view) -> juce::Component * { return new PatcherFrameComponent(view); };
    // rect is both input and output: it holds the canvas bounds on entry and the matching frame
    // bounds on return, in the order x, y, width, height. For example {10, 20, 300, 200} is read
    // as a 300 by 200 area at (10, 20). The values are narrowed to int on the way in. If the
    // component is not a frame, rect keeps what the caller put there.
    h.frame_bounds_for_canvas = [](juce::Component *c, long rect[4]) {
        if (auto *f = as_frame(c)) {
            auto r = f->getBoundsForPatcherComponentBounds(
                {int(rect[0]), int(rect[1]), int(rect[2]), int(rect[3])});
            rect[0] = r.getX(), rect[1] = r.getY(), rect[2] = r.getWidth(), rect[3] = r.getHeight();
        }
    };
    h.frame_update_tabs = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->updateTabs();
    };
    h.frame_update_toolbar_timers = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->updateToolbarTimers();
    };
    h.frame_update_obtrusive_errors = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->updateObtrusiveErrors();
    };
    h.frame_open_drawer = [](juce::Component *c, juce::Component *content) {
        if (auto *f = as_frame(c))
            f->openDrawer(content);
    };
    h.frame_close_drawer = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->closeDrawer();
    };
    // A component that is not a frame reports a width of 0, so the caller needs no test of its own
    // before using the number.
    h.frame_drawer_width = [](juce::Component *c) -> long {
        auto *f = as_frame(c);
        return f ? f->getDrawerWidth() : 0;
    };
    h.frame_current_tab_view = [](juce::Component *c) -> object * {
        auto *f = as_frame(c);
        return f ? f->getActivePatcherview() : nullptr;
    };
    h.frame_drawer_is_open = [](juce::Component *c) {
        auto *f = as_frame(c);
        return f && f->isDrawerOpen();
    };
    // With reference set, the reference is opened directly. Otherwise the controller is asked for
    // its default tab, and that tab goes through the same function that takes a click.
    h.drawercontroller_open_default = [](object *c, bool reference) {
        auto *x = reinterpret_cast<t_drawercontroller *>(c);
        if (reference)
            drawercontroller_reference(x);
        else
            drawercontroller_clicked(x, drawercontroller_defaulttab(x));
    };
}

// Each row pairs a step's name with its function. The table has static storage, so its address
// stays good after the installing function returns.
constexpr qor::StartupEntry window_steps[] = {
    {"sysmenu_init", sysmenu_init},
    {"jwind_close_temporaries", jwind_close_temporaries},
};

// Mostly stores function pointers in tables owned by lower folders, so those folders can call up
// into the window code without including it. The lambdas capture nothing; they adapt argument
// lists and casts where a function's signature does not fit its slot. Their bodies run when a hook
// is called, not during installation.
void windows_install_hooks() {
    // The length is taken from the array, so a row added to window_steps is registered without a
    // change here.
    qor::startup_entries_add(window_steps, std::size(window_steps));
    qor::StartupHooks &startup = qor::startup_hooks();
    startup.jwind_notifyprocessactive = jwind_notifyprocessactive;
    startup.sysabout_post = sysabout_post;
    // One slot stands for three class set-ups, run in this order when the hook is called: the
    // windows, then the auxiliary windows, then the popup holder.
    qor::patchers_hooks().window_initclass = [] {
        jwind_initclass();
        qor::auxiliary_windows_initclass();
        jpopupholder_initclass();
    };
    qor::posting_hooks().advise = cocoa_utils_advise;
    qor::PathsHooks &paths = qor::paths_hooks();
    paths.appsupportfolderpath = cocoa_utils_appsupportfolderpath;
    paths.usersharedfolderpath = cocoa_utils_usersharedfolderpath;
    paths.deletefolder = cocoa_utils_path_deletefolder;
    qor::ApplicationHooks &application = qor::application_hooks();
    application.wind_quit = wind_quit;
    application.wind_allclean = wind_allclean;
    application.cursor_setvisible = wind_setcursorvisible;
    qor::DocumentHooks &documents = qor::document_hooks();
    documents.refreshall = wind_refreshall;
    // The slot takes two strings while jclue_writetext takes a number before them; callers through
    // this hook get -1 there.
    documents.clue_writetext = [](const char *headline, const char *text) {
        jclue_writetext(-1, headline, text);
    };
    documents.clue_show = jclue_show;
    documents.clue_writemessage = jclue_writemessage;
    documents.clue_clear = jclue_clear;
    documents.clue_getmessage = jclue_getmessage;
    qor::startup_hooks().clue_startupwind = qor::jclue_startupwanted;
    qor::attributes_hooks().toolbar_flags = qor::jtoolbar_getflags;
    qor::pump_hooks().install_menus = jmenu_startup;
    qor::StylesHooks &styles = qor::styles_hooks();
    styles.fontpanel_show = cocoa_utils_fontpanel_show;
    styles.fontpanel_isvisible = cocoa_utils_fontpanel_isvisible;
    styles.fontpanel_setselection = cocoa_utils_fontpanel_setselection;
    styles.colorpanel_init = cocoa_utils_colorpanel_init;
    styles.colorpanel_show = cocoa_utils_colorpanel_show;
    styles.colorpanel_setcolor = cocoa_utils_colorpanel_setcolor;
    // Callers hold the command as a plain object, so it is cast back to its record type, and the
    // third argument of jcommand_watchpath is fixed at 0.
    qor::prototypes_hooks().command_watchpath = [](object *command, int16_t folder) {
        jcommand_watchpath(reinterpret_cast<t_jcommand *>(command), folder, 0);
    };
    qor::prototypes_hooks().command_iswatchingpath = [](object *command, int16_t folder) {
        return jcommand_iswatchingpath(reinterpret_cast<t_jcommand *>(command), folder);
    };
    qor::interface_hooks().templates_enumerate = templates_enumerate;
    // Setting an empty source hands back a KeyStateSource. Just its movecursor is replaced before
    // it is set again, so its other fields go back as they were returned. Building a fresh source
    // here instead would lose them.
    qor::KeyStateSource keys = qor::keystate_setsource({});
    keys.movecursor = wind_movecursor;
    qor::keystate_setsource(keys);
    qor::system_install_keystate();
    // A restart begun through this hook belongs to the quit asked for with it: when that quit is
    // refused, the wind_quit in windows/wind calls it off with qor::system_relaunch_cancel.
    application.relaunch = qor::system_relaunch_start;
    // Several callers write to this one view table: the frame hooks, the frame services two lines
    // down and the single assignments after them. Where two of them set the same slot the later
    // one wins, so keep the order when moving these lines.
    install_frame_hooks(qor::view_hooks());
    qor::auxiliary_windows_install_hooks();
    install_view_frame_services(qor::view_hooks());
    qor::view_hooks().scroller_preference = [] { return long(cocoa_utils_getscrollbarpreference()); };
    qor::view_hooks().tabmenu_popup = tabmenu_popup;
    qor::view_hooks().jm_shutdown = jm_shutdown;
    qor::view_hooks().tabmenu_result = tabmenu_result;
    qor::view_hooks().drawercontroller_new = drawercontroller_new;
    // The instance is fetched when the hook is called, so this assignment does not touch
    // MouseHider while the library is loading.
    qor::view_hooks().pointer_hide_until_moved = [] {
        MouseHider::getInstance()->hideUntilMouseMoves();
    };
    qor::platform::user_locale_capture(); // before start-up sets its own locale
    qor::ControllerHooks &controller = qor::controller_hooks();
    controller.command_label = qor::command_label;
    controller.menu_title = qor::menu_title;
    qor::jmenu_install_interface_hooks();
    // A lookup that returns anything but QERR_NONE gives null, whatever it may have written to
    // text, so the caller can test the pointer alone.
    controller.localize = [](symbol *table, symbol *key) -> const char * {
        const char *text = nullptr;
        return localize_lookupstring(table, key, &text) == QERR_NONE ? text : nullptr;
    };
    // gensym gives the same symbol for the same name, so comparing pointers compares the texts,
    // case included. The preference is read at each call, so a change counts from the next one;
    // any value other than "Never" gives false.
    controller.crashrecovery_never = [] {
        return preferences_getsym("crashrecovery") == gensym("Never");
    };
    qor::clipboard_hooks().nextuntitled = jwind_nextuntitled;
    qor::recovery_hooks().untitled_prefix = jwind_getuntitledprefix;
    qor::recovery_hooks().untitled_inuse = jwind_setuntitlednum_inuse;
    qor::patchers_hooks().window_front = jwind_gettopwindow;
    // This is the walk that wind_allclean and jwind_findtoplevelwindow also use. Their callbacks
    // return 0 to go on to the next window, and matches returns 1 once it has found its document.
    qor::patchers_hooks().window_iterate = jwind_iterate;
    // The hook has six arguments and the function eight: null is passed between flags and types
    // and again at the end. Keep the first null in place, or types would land in the wrong
    // position.
    qor::prototypes_hooks().menu_enumerate_path = [](object *menu, object *command, int16_t folder,
                                                     qlong flags, qlong types, object *items) {
        jmenu_enumerate_path(reinterpret_cast<t_jmenu *>(menu), reinterpret_cast<t_jcommand *>(command),
                             folder, flags, nullptr, types, reinterpret_cast<hashtab *>(items), nullptr);
    };
    // True needs both answers: a restore is under way and it is a recovery. A result of 1 with
    // recovering still 0 gives false; 1 and 1 give true. The call stands left of the && so that
    // recovering is filled in before it is read.
    controller.workspace_inside_restore = [] {
        char recovering = 0;
        return qorworkspace_inside_restore(qor::qorworkspace_current(), &recovering) != 0 &&
               recovering != 0;
    };
    qor::LoadingHooks &loading = qor::loading_hooks();
    loading.jdialog_getfile = jdialog_getfile;
    // The last three arguments, two strings and a number, are unnamed and dropped, so what a
    // caller passes there has no effect on the dialog. The other seven go through in the same
    // order.
    loading.jdialog_savefile = [](char *name, int16_t *path, uint32_t *type,
                                  const uint32_t *types, qlong count, int16_t folder,
                                  const char *defaultname, const char *, const char *,
                                  qlong) -> qerr {
        return jdialog_savefile(name, path, type, types, count, folder, defaultname);
    };
    loading.jdialog_choosefolder = jdialog_choosefolder;
    // What comes back through this hook is the patcher shown in the window found, not the window
    // object, or null when there is no match.
    loading.findtoplevelwindow = jwind_findtoplevelwindow;
    // open_dialog reports the type of the chosen file, which this hook's caller has no place for,
    // so it goes into a local and is dropped. The null list with count 0 names no file types.
    qor::xml_hooks().open_dialog = [](char *name, int16_t *path) -> qerr {
        uint32_t type = 0;
        return open_dialog(name, path, &type, nullptr, 0);
    };
    // The caller's type serves twice: as the starting value of chosen and, by its address with a
    // count of 1, as the whole list of types. The type that comes back in chosen is dropped, so
    // the caller learns just the name and the path.
    qor::xml_hooks().save_dialog = [](char *name, int16_t *path, uint32_t type) -> qerr {
        uint32_t chosen = type;
        return saveasdialog_extended(name, path, &chosen, &type, 1);
    };
}

} // namespace

// The installing function is local to this file and has no other reference here, so this line is
// what gets it run. Without it the slots set above would not be filled from this file.
QOR_INSTALL_HOOKS(windows_install_hooks);
