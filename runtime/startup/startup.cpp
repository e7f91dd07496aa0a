/*
** runtime/startup/startup.cpp
** Early start-up and start-up proper: every subsystem's initialiser in
** the one order that works, since later ones use what earlier ones made
** (symbols before classes, the object system before any class, the
** scheduler before the timer thread, paths before the start-up folders,
** menus before the packages' extensions).
*/
#include "core/core_entries.h"
#include "core/utilities/c_edge.h"
#include "core/memory/sysmem_heap_policy.h"
#include "runtime/runtime_entries.h"
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/globalsymbol.h"
#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/msgdebug.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysinfo.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/systimer.h"

#include <clocale>
#include <cstdlib>

extern "C" {
uint8_t g_qor_safemode = 0;
uint8_t g_qor_singleplay = 0;
int16_t g_qor_resnum = 0;
qlong g_plug_audiooptions = 0;
qlong g_plug_midioptions = 0;
void *g_plug_extraoptions = nullptr;
char *g_qorapp_commandline = nullptr;
}

namespace {

qor::StepTrace step_trace = nullptr;
bool proper_ran = false;

// A step that fails is reported and startup goes on with the next.
template <typename Fn> void step(const char *name, Fn fn) {
    if (qor::startup_step(name))
        qor::edge(fn);
}

// A step of a higher folder: run when that folder registered it, skipped
// while it is not built yet.
void step(const char *name) {
    step(name, [name] { qor::startup_run(name); });
}

void initialise_subsystems() {
    step("sysinfo_acquire", sysinfo_acquire);
    step("systhread_init", systhread_init);
    step("mess_init", mess_init);
    step("utils_init", utils_init);
    step("defer_init", defer_init);
    // The object system also makes the global scheduler, which needs the
    // timer clock in place first.
    step("systimer_init", systimer_init);
    step("obex_init", [] { obex_init(); });
    step("charset_init");
    step("filepreferences_initclass");
    step("jsonreader_initclass");
    step("jsonwriter_initclass");
    step("msgdebug_init", msgdebug_init);
    step("obj2_init");
    step("sysinfo_getappname", [] { sysinfo_getappname(); });
    step("fileformat_init");
    step("path_init");
    step("translation_init");
    step("m_obj_init", m_obj_init);
    step("global_eventnotifier_init", [] { global_eventnotifier_init(); });
    step("preferences_preload");
}

void post_preferred_language() {
    char *code = nullptr;
    char *name = nullptr;
    if (auto get = qor::startup_hooks().translation_getpreferredlanguage)
        get(&code, &name);
    // For whoever reads the system log when something is amiss: nothing a
    // person starting the program needs, so not on the console.
    cpost("code: %s, name %s\n", code ? code : "", name ? name : "");
    std::free(code);
    std::free(name);
}

void start_proper_classes() {
    step("examples", [] {});
    step("path_tempfolder", [] {
        if (auto make = qor::startup_hooks().path_tempfolder)
            make();
    });
    step("xpcoll_init");
    step("fontinfo_init");
    step("fontmap_init");
    step("qorpcre_init");
    step("sched_init", sched_init);
    step("fileutils_init");
    step("boxcolor_init");
    step("jpatcher_api_init");
    // The parameter layer's interface boxes ("preset" first).
    step("parameters_interfaceclasses");
    // The built-in objects' interface boxes ("dict.view", "dvwindow", the widgets).
    step("objects_interfaceclasses");
    // The data view's test boxes are among the interface classes the
    // patcher's start-up makes; their folder registers them by name.
    step("jdatatest_initclass");
    step("jdatatree_initclass");
    step("jinspector_initclass");
    step("preferences_startup");
    step("syscrypto_init");
    step("onecopy_init");
    step("key_initclass");
    step("keyup_initclass");
    step("itm_initclass", itm_initclass);
    step("jipcwrapper_initclass", jipcwrapper_initclass);
}

void start_folders_and_devices() {
    step("startup_load init", [] { startup_load("init"); });
    step("startup_load_from_packages init", [] { startup_load_from_packages("init"); });
    step("sched_midiinit", sched_midiinit);
    step("ad_load", ad_load);
    step("path_buildcache");
    step("proxy_initclass", [] { proxy_initclass(); });
    step("packages_startup");
    step("qordb_config");
    step("startup_load extensions", [] { startup_load("extensions"); });
    step("db_init");
    step("sysmenu_init");
    step("menucommands_init", interface_init);
    step("startup_load_from_packages extensions", [] { startup_load_from_packages("extensions"); });
}

void start_late_services() {
    step("video_engine_preference", [] {});
    step("snippet_init");
    step("defaults_startup");
    step("sched_start", sched_start);
    step("prototype_init5");
    step("postinit", postinit);
    step("qorwindow_initclass");
    step("bitwrap_init");
    step("internals_initclass", internals_initclass);
    step("globalsymbol_init", globalsymbol_init);
}

void close_startup_context() {
    eventcontext *c = eventcontext_get();
    if (c && c->kind == EVENTCONTEXT_STARTUP)
        eventcontext_end();
}

void finish_interactive_startup() {
    step("showclue", [] {
        auto wanted = qor::startup_hooks().clue_startupwind;
        if (wanted && wanted())
            if (object *app = gensym("qor")->thing)
                object_method(app, gensym("showclue"));
    });
    // The console window, when it was open at the last quit.
    step("post_mayshow", post_mayshow);
    step("file_database");
    step("qorupdatechecker_init", qorupdatechecker_init);
    step("avauthchecker_init");
    step("preferred_language", post_preferred_language);
    step("eventreporter_init", eventreporter_init);
    step("qorworkspace_startup");
    step("qorworkspace_restore");
    step("close_startup_context", close_startup_context);
    step("path_setdefault", [] {
        if (const int16_t app = path_getapppath())
            path_setdefault(app, 0);
    });
}

void deferred_single_check(void *, symbol *, short, atom *) { single_checkappforfiles(); }

} // namespace

namespace qor {

StepTrace startup_set_trace(StepTrace trace) {
    StepTrace previous = step_trace;
    step_trace = trace;
    return previous;
}

bool startup_step(const char *name) { return !step_trace || step_trace(name); }

bool startup_set_locale(const char *preferred) {
    if (std::setlocale(LC_ALL, preferred))
        return true;
    // A machine without the preferred locale still needs UTF-8 text
    // handling; the system log says so, since the program works the same
    // (numbers and text read and written alike) and there is nothing for
    // a person to do. Without either locale text would suffer: that one
    // the console tells.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        cpost("Qor: locale %s is not available, using C.UTF-8\n", preferred);
        return true;
    }
    error("Qor: neither locale %s nor C.UTF-8 is available", preferred);
    return false;
}

bool startup_ran() { return proper_ran; }

} // namespace qor

extern "C" {

void qor_early_startup(void) {
    qor::sysmem_heap_policy_apply();
    step("locale", [] {
        unsetenv("LANG");
        qor::startup_set_locale("en_US.UTF-8");
    });
    step("detect_safemode", detect_safemode);
    step("path_getappfileref");
    step("machoglue_init");
    step("plug_options", [] { plug_setoptions(1, 1, nullptr); });
    initialise_subsystems();
    step("eventcontext_startup", [] {
        eventcontext_startup();
        eventcontext_begin(EVENTCONTEXT_STARTUP, 0, nullptr, nullptr);
    });
    step("path_initprefs");
    step("translation_initpaths");
    step("simpleprefs_init");
}

qlong qor_startup(void) {
    proper_ran = true;
    start_proper_classes();
    start_folders_and_devices();
    start_late_services();
    if (g_qor_singleplay) {
        single_open();
        if (g_qor_singleplay) {
            defer_low(nullptr, deferred_single_check, nullptr, 0, nullptr);
            close_startup_context();
            return 0;
        }
    }
    finish_interactive_startup();
    return 0;
}

void qor_startup_phase2(void) {
    if (auto ready = qor::startup_hooks().dropload_markready)
        ready();
}

void plug_setoptions(qlong audio, qlong midi, void *extra) {
    g_plug_audiooptions = audio;
    g_plug_midioptions = midi;
    g_plug_extraoptions = extra;
}

void plug_getoptions(qlong *audio, qlong *midi, void **extra) {
    if (audio)
        *audio = g_plug_audiooptions;
    if (midi)
        *midi = g_plug_midioptions;
    if (extra)
        *extra = g_plug_extraoptions;
}

void plug_init(void) {}
void plug_free(void) {}
void juv_init(void) {}
void juv_idle(void) { sched_dequeue(); }

qerr patcher_boxname(object *, object *box, symbol **name) {
    if (!box || !name)
        return QERR_GENERIC;
    *name = static_cast<symbol *>(object_method(box, gensym("getvarname")));
    return QERR_NONE;
}

void appbuilder_register(void) {}
void appbuilder_keyword(void) {}
void collective_load(void) {}

} // extern "C"
