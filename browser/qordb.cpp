/*
** browser/qordb.cpp
** The content index's least form: names take the index form, and every
** notice is accepted and dropped until there is an index to keep them.
*/
#include "browser/qordb.h"

#include "qor/path.h"
#include "qor/utils.h"

#include <cstring>
#include <initializer_list>

extern "C" {

// Reduces a path name to one agreed spelling by trying path types in turn and keeping the first
// that succeeds with text in it. The remaining functions give fixed answers or do nothing, so no
// call here changes what a later one returns.
void qordb_pathname_conform(const char *name, char *dest) {
    if (!dest)
        return;
    // An empty name names nothing the index could keep.
    if (!name || !name[0]) {
        dest[0] = 0;
        return;
    }
    static const char *const plug_marks[] = {"Q52_AU:/",    "Q52_VST:/", "Q52_VST3:/",
                                             "/AudioUnits", "/VSTs",     "/VST3s"};
    // The marks match anywhere in the name. The first match earns one try at the plug-in form, and
    // if that fails the name goes on to the general types below.
    for (const char *mark : plug_marks)
        if (std::strstr(name, mark)) {
            if (path_nameconform(name, dest, PATH_STYLE_PROGRAM, PATH_TYPE_PLUGINFO) == QERR_NONE &&
                dest[0])
                return;
            break;
        }
    // The order decides the result: a file with both a support and an absolute form gets the
    // support one, and absolute is used only when the other four give nothing.
    for (qlong type : {PATH_TYPE_SUPPORT, PATH_TYPE_HOME, PATH_TYPE_RELATIVE, PATH_TYPE_ROOT,
                       PATH_TYPE_ABSOLUTE})
        if (path_nameconform(name, dest, PATH_STYLE_PROGRAM, type) == QERR_NONE && dest[0])
            return;
    strncpy_zero(dest, name, PATH_CHARS_MAX);
}

qerr qordb_addfile(const char *) { return QERR_GENERIC; }
qerr qordb_removefile(const char *) { return QERR_GENERIC; }
qerr qordb_addfolder(int16_t) { return QERR_NONE; }
void qordb_removefolder(int16_t) {}
void qordb_enablenotifications(qlong) {}
void qordb_transaction_start() {}
void qordb_transaction_end() {}
void qordb_update_setready() {}
void qordb_setdroponquit() {}

void qordb_user_singleton_add(const char *name) {
    char form[PATH_CHARS_MAX];
    if (name)
        qordb_pathname_conform(name, form);
}

void qordb_user_singleton_remove(const char *name) {
    char form[PATH_CHARS_MAX];
    if (name)
        qordb_pathname_conform(name, form);
}

// Stays 0 even straight after an add of the same name.
qlong qordb_user_singleton_exists(const char *) { return 0; }

qerr qordb_object_typed(void *, symbol *) { return QERR_NONE; }
qerr qordb_search(dictionary *, dictionary *) { return QERR_GENERIC; }
qerr qordb_search_or(dictionary *, qlong, dictionary **) { return QERR_GENERIC; }
void qordb_tag(symbol *, symbol *, symbol *) {}

} // extern "C"
