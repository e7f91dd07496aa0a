/*
** runtime/startup/shutdown.cpp
** Shut-down: the subsystems go down in the order that lets each still use
** what it needs (preferences saved before the scheduler stops, the timer
** thread stopped before quit tasks run, the API framework unlinked last).
*/
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/legacy.h"
#include "qor/obex.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/systhread.h"

#include <dlfcn.h>

namespace qor {

// The audio engine's library, released at shut-down; set by ad_load.
void *&audio_engine_bundle();

} // namespace qor

namespace {

template <typename Fn> void step(const char *name, Fn fn) {
    if (qor::startup_step(name))
        fn();
}

// A step of a higher folder: run when that folder registered it.
void step(const char *name) {
    step(name, [name] { qor::startup_run(name); });
}

void release_audio_engine() {
    void *&bundle = qor::audio_engine_bundle();
    if (bundle)
        dlclose(bundle);
    bundle = nullptr;
}

} // namespace

extern "C" {

void qor_shutdown(void) {
    step("obex_shutdown", [] { obex_shutdown(); });
    step("unibrowser_communicator_shutdown");
    step("preferences_shutdown");
    step("defaults_shutdown");
    step("swatches_shutdown");
    step("fontpanel_shutdown");
    step("colorpopup_freepalettes");
    step("fileutils_saveprefs");
    step("path_saveprefpaths");
    step("recent_save");
    step("userhistory_save");
    step("qordb_free");
    step("sched_close", sched_close);
    step("jwind_close_temporaries");
    step("path_deletetempfiles");
    step("quittask_exec", quittask_exec);
    step("systhread_shutdown", systhread_shutdown);
    step("qorwindow_shutdown");
    step("patcherview_uninitjuce");
    step("xpcoll_close");
    step("bitwrap_quit");
    step("fileformat_shutdown");
    step("release_audio_engine", release_audio_engine);
    step("machoglue_close");
}

} // extern "C"
