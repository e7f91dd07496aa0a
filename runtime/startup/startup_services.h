/*
** runtime/startup/startup_services.h
** The entries that start-up and shut-down call in every subsystem, in the
** folders that own them. Several are still empty there; each subsystem
** fills its own as it is built.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Files, search paths, preferences, translation and the drop loader. */
QOR_API void charset_init(void);
QOR_API void filepreferences_initclass(void);
QOR_API void jsonreader_initclass(void);
QOR_API void jsonwriter_initclass(void);
QOR_API void fileformat_init(void);
QOR_API void fileformat_shutdown(void);
QOR_API void path_init(void);
QOR_API void translation_init(void);
QOR_API void preferences_preload(void);
QOR_API void path_getappfileref(void);
QOR_API void path_initprefs(void);
QOR_API void translation_initpaths(void);
QOR_API void simpleprefs_init(void);
QOR_API short path_tempfolder(void);
QOR_API void qorpcre_init(void);
QOR_API void fileutils_init(void);
QOR_API void fileutils_saveprefs(void);
QOR_API void preferences_startup(void);
QOR_API void preferences_shutdown(void);
QOR_API void syscrypto_init(void);
QOR_API void onecopy_init(void);
QOR_API void path_buildcache(void);
QOR_API void path_saveprefpaths(void);
QOR_API void recent_save(void);
QOR_API void path_deletetempfiles(void);
QOR_API void translation_getpreferredlanguage(char **code, char **name);
QOR_API qlong startupfile(const char *name, short path, uint32_t type);
QOR_API qlong dropload(const char *name, short path);
QOR_API void dropload_markready(void);

/* The API framework link. */
QOR_API void machoglue_init(void);
QOR_API void machoglue_close(void);

/* Collectives and packages. */
QOR_API void xpcoll_init(void);
QOR_API void xpcoll_close(void);
QOR_API void packages_startup(void);
QOR_API qlong packages_getsubfolders(const char *name, qlong *count, short **paths);

/* Fonts, box colours, object defaults, swatches and the font panel. */
QOR_API void fontinfo_init(void);
QOR_API void fontmap_init(void);
QOR_API void boxcolor_init(void);
QOR_API void defaults_startup(void);
QOR_API void defaults_shutdown(void);
QOR_API void swatches_shutdown(void);
QOR_API void fontpanel_shutdown(void);
QOR_API void fontpanel_refresh(void);

/* The built-in object classes. */
QOR_API void obj2_init(void);
QOR_API void key_initclass(void);
QOR_API void keyup_initclass(void);
QOR_API void menubar_initclass(void);
QOR_API void loadbang_initclass(void);
QOR_API void send_initclass(void);
QOR_API void receive_initclass(void);
QOR_API void value_initclass(void);
QOR_API void print_initclass(void);
QOR_API void abs_initclass(void);
QOR_API void accum_initclass(void);
QOR_API void active_initclass(void);
QOR_API void bag_initclass(void);
QOR_API void bangbang_initclass(void);
QOR_API void change_initclass(void);
QOR_API void closebang_initclass(void);
QOR_API void error_initclass(void);
QOR_API void expr_initclass(void);
QOR_API void follow_initclass(void);
QOR_API void freebang_initclass(void);
QOR_API void savebang_initclass(void);
QOR_API void gate_initclass(void);
QOR_API void grab_initclass(void);
QOR_API void if_initclass(void);
QOR_API void int_initclass(void);
QOR_API void pack_initclass(void);
QOR_API void pcontrol_initclass(void);
QOR_API void unpack_initclass(void);
QOR_API void trigger_initclass(void);
QOR_API void thispatcher_initclass(void);
QOR_API void route_initclass(void);
QOR_API void switch_initclass(void);
QOR_API void stripnote_initclass(void);
QOR_API void random_initclass(void);
QOR_API void seq_initclass(void);
QOR_API void select_initclass(void);

/* MIDI classes and the media-permission checker. */
QOR_API void avauthchecker_init(void);
QOR_API void bendin_initclass(void);
QOR_API void bendout_initclass(void);
QOR_API void ctlin_initclass(void);
QOR_API void ctlout_initclass(void);
QOR_API void midiformat_initclass(void);
QOR_API void midiin_initclass(void);
QOR_API void notein_initclass(void);
QOR_API void noteout_initclass(void);
QOR_API void midiparse_initclass(void);
QOR_API void midiout_initclass(void);
QOR_API void pgmin_initclass(void);
QOR_API void pgmout_initclass(void);
QOR_API void polyin_initclass(void);
QOR_API void polyout_initclass(void);
QOR_API void rtin_initclass(void);
QOR_API void sysexin_initclass(void);
QOR_API void touchin_initclass(void);
QOR_API void touchout_initclass(void);

/* The database, snippets, the browser communicator and typing history. */
QOR_API void db_init(void);
QOR_API void snippet_init(void);
QOR_API void unibrowser_communicator_shutdown(void);
QOR_API void userhistory_save(void);

/* Menus, temporary windows, process activation and the start-up report. */
QOR_API void sysmenu_init(void);
QOR_API void jmenu_startup(void);
QOR_API void jwind_close_temporaries(void);
QOR_API void jwind_notifyprocessactive(qlong active);
QOR_API void sysabout_post(const char *format, ...);

/* Object prototypes. */
QOR_API void prototype_init5(void);

/* Image resampling. */
QOR_API void bitwrap_init(void);
QOR_API void bitwrap_quit(void);

/* The patcher views' use of the UI library. */
QOR_API void patcherview_uninitjuce(void);

/* The console. */
QOR_API void qorwindow_shutdown(void);

/* The message debugger and posting registration. */
QOR_API void msgdebug_init(void);
QOR_API void postinit(void);

/* The "pvar" class. */
QOR_API void pvar_initclass(void);

/* Later parts of the runtime: the application object's early symbols,
   the transport class, the interface commands and the welcome window. */
QOR_API void m_obj_init(void);
QOR_API void itm_initclass(void);
QOR_API void menucommands_init(void);
QOR_API void qor_cancelwelcome(void);

/* Whether the message debugger holds the main thread in its trace loop. */
QOR_API extern uint8_t g_msg_debug_intraceloop;
/* Kept by the clue window: show it at start-up. */
QOR_API extern uint8_t g_clue_startupwind;

} // extern "C"
