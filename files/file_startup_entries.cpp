/*
** files/file_startup_entries.cpp
** Start-up and shut-down entries of files, search paths, preferences,
** translation and the drop loader: empty until the code they stand for is
** built.
*/
#include "runtime/startup/startup_services.h"
#include "qor/startup.h"

extern "C" {

void charset_init(void) {}
void filepreferences_initclass(void) {}
void jsonreader_initclass(void) {}
void jsonwriter_initclass(void) {}
void fileformat_init(void) {}
void fileformat_shutdown(void) {}
void path_init(void) { get_qorversion(); }
void translation_init(void) {}
void preferences_preload(void) {}
void path_getappfileref(void) {}
void path_initprefs(void) {}
void translation_initpaths(void) {}
void simpleprefs_init(void) {}
short path_tempfolder(void) { return 0; }
void qorpcre_init(void) {}
void fileutils_init(void) {}
void fileutils_saveprefs(void) {}
void preferences_startup(void) {}
void preferences_shutdown(void) {}
void syscrypto_init(void) {}
void onecopy_init(void) {}
void path_buildcache(void) {}
void path_saveprefpaths(void) {}
void recent_save(void) {}
void path_deletetempfiles(void) {}
void translation_getpreferredlanguage(char **code, char **name) {
    if (code)
        *code = nullptr;
    if (name)
        *name = nullptr;
}
qlong startupfile(const char *, short, uint32_t) { return 0; }
qlong dropload(const char *, short) { return 0; }
void dropload_markready(void) {}

} // extern "C"
