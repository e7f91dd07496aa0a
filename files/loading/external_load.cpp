/*
** files/loading/external_load.cpp
** external_load: external objects loaded from ".wqo" files. A file that
** failed moments ago is refused at once; otherwise the validity test, the
** executable loaded with standard error captured, the entry "ext_main"
** (else "main") called inside a class-installation context, and the
** factory version check.
*/
#include "files/loading/loading_hooks.h"
#include "files/loading/loading_internal.h"

#include "core/classes/class_record.h"
#include "core/objects/patcher_hooks.h"
#include "platform/processes/external_library.h"
#include "qor/defer.h"
#include "qor/fileformat.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/nametab.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstring>
#include <sys/stat.h>
#include <string>
#include <unordered_set>

namespace {

// Loads an external's executable and lets it register its class. external_load decides what kind
// of file it has been given, and external_bundleload does the work: it consults the failure
// memory, checks the file, opens the library, finds the entry and runs it with the class being
// installed set up around it. Failures from the check onwards are remembered by full path in a
// shared set, which a deferred call empties, so repeated requests for a broken external stop early
// and without another message.
constexpr uint32_t kTypeExternal = FOURCC('i', 'L', 'a', 'X');
constexpr char kSuffix[] = ".wqo";
constexpr size_t kClassNameMax = 256;
constexpr char kUnsignedExternalsPage[] = "https://qor.example.org/unsigned-externals";

std::unordered_set<symbol *> g_failed;
// True while a clear_failures call is queued, so that a burst of failures queues one call and not
// one for each file.
bool g_clear_pending = false;
qelem *g_security = nullptr;
bool g_cfm_disabled = true;

using EntryFn = void (*)(void *);

// Two requests for one file give the same symbol, because gensym answers one symbol per string,
// and so the set can compare pointers. Null means no full path could be made; such a file is
// neither remembered nor found.
symbol *failure_key(int16_t path, const char *name) {
    char full[PATH_CHARS_MAX];
    if (path_topathname(path, name, full) != QERR_NONE)
        return nullptr;
    return gensym(full);
}

void clear_failures(void *, symbol *, short, atom *) {
    // Reset first so that the next failure can queue a new clear.
    g_clear_pending = false;
    g_failed.clear();
}

void security_alert(void *) { external_bundleload_obtrusiveerror(); }

// The console line names the class at once, while the general alert is left to a qelem made on the
// first refusal and kept for later ones.
void refuse_for_security(const char *classname) {
    if (!g_security)
        g_security = qelem_new(nullptr, security_alert);
    if (g_security)
        qelem_set(g_security);
    object_error(nullptr, "%s: cannot be loaded due to system security policy", classname);
}

// The name must be longer than the suffix: "a.wqo" has 5 characters against 4 and passes, but
// ".wqo" alone does not. Case matters.
bool has_suffix(const char *name, const char *suffix) {
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    return n > k && std::strcmp(name + n - k, suffix) == 0;
}

bool is_elf(const std::string &native) {
    FILE *f = std::fopen(native.c_str(), "rb");
    if (!f)
        return false;
    // A file shorter than four bytes fails the count test and is not ELF.
    unsigned char magic[4] = {};
    const bool elf = std::fread(magic, 1, 4, f) == 4 && magic[0] == 0x7f && magic[1] == 'E' &&
                     magic[2] == 'L' && magic[3] == 'F';
    std::fclose(f);
    return elf;
}

// Runs the entry inside a class-installation context, with "#I" naming
// the class being installed for the externals that ask.
void install_from(EntryFn entry, void *library, const char *filename, const char *classname,
                  int16_t path) {
    symbol *classsym = gensym(classname);
    auto record = static_cast<messlist *>(sysmem_newptrclear(sizeof(messlist)));
    if (record)
        record->m_sym = classsym;
    symbol *bind = gensym("#I");
    // The earlier value is put back after the entry returns, so an entry that causes another
    // external to load gets its own "#I" back. The slot holds a symbol cast to an object pointer,
    // not a real object.
    object *previous = bind->thing;
    bind->thing = reinterpret_cast<object *>(classsym);
    c_setup(record, classsym, path, gensym(filename));
    entry(library);
    // Closes the context that c_setup opened. The record is freed only after this, since it has to
    // last as long as the context does.
    c_install(nullptr);
    bind->thing = previous;
    sysmem_freeptr(record);
}

void disablecfmobjects(object *, qlong on) { g_cfm_disabled = on != 0; }

} // namespace

namespace qor {

// An empty string means failure, and callers test for that. A null name is treated as empty, which
// leaves the path's own folder.
std::string loading_nativepath(const char *name, int16_t path) {
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(path, name ? name : "", full) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return {};
    return native;
}

qlong external_loadfile(const char *name, int16_t path) {
    symbol *classname = nullptr;
    if (!name)
        return 0;
    // The class name is worked out from the file name; if none comes back, classname stays null
    // and nothing is loaded.
    nametab_objectname(name, &classname);
    return classname && external_load(name, path, classname) == QERR_NONE ? 1 : 0;
}

void external_addappmessages(qorclass *c) {
    class_addmethod(c, as_method(disablecfmobjects), "disablecfmobjects", ATOM_LONG, 0);
}

} // namespace qor

extern "C" {

void external_loadfailset(int16_t path, const char *filename) {
    symbol *key = filename ? failure_key(path, filename) : nullptr;
    if (!key)
        return;
    // If the deferral fails, the flag stays false and the next failure tries again. When a clear
    // is already queued, this entry goes with it, however recently it was added.
    g_failed.insert(key);
    // A failure is remembered for the burst of requests that one document
    // load makes, not for the run: the user may mend the file.
    if (!g_clear_pending && defer_low(nullptr, clear_failures, nullptr, 0, nullptr))
        g_clear_pending = true;
}

qlong external_loadfailcheck(int16_t path, const char *filename) {
    symbol *key = filename ? failure_key(path, filename) : nullptr;
    return key && g_failed.count(key) ? 1 : 0;
}

void external_loadfailclear(void) { g_failed.clear(); }

qlong external_bundleload_isvalid(const char *nativepath) {
    if (!nativepath)
        return 0;
    return qor::platform::external_check(nativepath) == qor::platform::ExternalRefusal::none;
}

// In the message bar of the patcher in front (or the console's), with a
// link to the page on loading unsigned externals; on the console when no
// patcher can show it.
void external_bundleload_obtrusiveerror(void) {
    const char *text = "Could not load external(s) due to system security policy.";
    object *patcher = qor::jpatcher_frontmost_or_qorwindow();
    auto show = qor::patcher_hooks().error_obtrusive;
    if (patcher && show)
        show(patcher, nullptr, text, "Learn more...", kUnsignedExternalsPage,
             gensym("external_bundleload_security"));
    else
        error("%s", text);
}

qerr external_fragload(const char *filename, int16_t path) {
    if (!g_cfm_disabled || !filename)
        return QERR_NONE;
    char full[PATH_CHARS_MAX];
    // When no full path can be made, the message falls back to the bare file name.
    if (path > 0 || path_topathname(path, filename, full) != QERR_NONE)
        strncpy_zero(full, filename, sizeof full);
    error("%s: loading old CFM externals disabled", full);
    return QERR_NONE;
}

qerr external_bundleload(void *image, const char *filename, const char *classname,
                         int16_t path) {
    if (!filename)
        return QERR_GENERIC;
    // Only files on disk can be loaded, so a memory image is turned down before anything else is
    // tried.
    if (image) {
        object_error(nullptr, "can't load extern %s from memory", filename);
        return QERR_GENERIC;
    }
    char name[kClassNameMax];
    // The copy holds at most 255 characters and the terminator; a longer class name is cut. A null
    // class name becomes an empty one.
    strncpy_zero(name, classname ? classname : "", sizeof name);
    // Silent, because the failure that put the file in the set has already been reported.
    if (external_loadfailcheck(path, filename))
        return QERR_GENERIC;
    char full[PATH_CHARS_MAX];
    // Made for its error code: loading_nativepath reports trouble only as an empty string, while
    // this passes the actual error to the caller.
    if (qerr err = path_topathname(path, filename, full); err != QERR_NONE)
        return err;
    const std::string native = qor::loading_nativepath(filename, path);
    if (native.empty())
        return QERR_GENERIC;
    using qor::platform::ExternalRefusal;
    const ExternalRefusal refusal = qor::platform::external_check(native);
    // An absent bundle has a message of its own and does not raise the security alert; the other
    // refusals do.
    if (refusal == ExternalRefusal::missing) {
        object_error(nullptr, "%s: unable to create object bundle", name);
        external_loadfailset(path, filename);
        return QERR_GENERIC;
    }
    if (refusal != ExternalRefusal::none) {
        refuse_for_security(name);
        external_loadfailset(path, filename);
        return QERR_GENERIC;
    }
    std::string why;
    // The redirect encloses only the opening of the library, so that what the system loader prints
    // can be posted below if the opening fails.
    install_openredirect();
    void *library = qor::platform::library_open(qor::platform::external_executable(native), why);
    install_closeredirect();
    if (!library) {
        error("%s: unable to load object bundle executable", name);
        post(" %s", why.c_str());
        install_postredirect();
        external_loadfailset(path, filename);
        return QERR_GENERIC;
    }
    // "ext_main" is tried first, so a library that has both names is entered there.
    void *entry = qor::platform::library_function(library, "ext_main");
    if (!entry)
        entry = qor::platform::library_function(library, "main");
    if (!entry) {
        object_error(nullptr,
                     "%s: unable to load extern, object has no function named 'ext_main' or "
                     "'main'",
                     name);
        external_loadfailset(path, filename);
        return QERR_GENERIC;
    }
    // The entry is called as a function taking one pointer, the library handle, and returning
    // nothing. An external must define it that way, since the cast checks nothing.
    install_from(reinterpret_cast<EntryFn>(entry), library, filename, name, path);
    // Runs after the entry because the class must have been installed first. Its result is not
    // looked at, and the load counts as done.
    classfilename_verify_version(filename, path, name, 1);
    return QERR_NONE;
}

qerr external_load(const char *filename, int16_t path, symbol *classname) {
    if (!filename || !classname)
        return QERR_GENERIC;
    // A collective's externals are rebuilt on disk by the collectives,
    // which load them from there.
    if (path > 0) {
        auto extload = qor::loading_hooks().collective_extload;
        return extload ? extload(filename, classname->name, path) : QERR_GENERIC;
    }
    char suffix[FILEFORMAT_PKGSUFFIX_MAX] = "";
    uint32_t type = 0;
    if (fileformat_ispkg(filename, path, suffix, &type)) {
        // Either the type or the suffix is enough. Any other package is refused without a message.
        if (type == kTypeExternal || std::strcmp(suffix, kSuffix) == 0)
            return external_bundleload(nullptr, filename, classname->name, path);
        return QERR_GENERIC;
    }
    // A single shared object stands for the bundle's executable here.
    const std::string native = qor::loading_nativepath(filename, path);
    // Suffix and ELF header are both required, so a text file renamed to ".wqo" falls through to
    // the unknown-type error.
    if (!native.empty() && has_suffix(filename, kSuffix) && is_elf(native))
        return external_bundleload(nullptr, filename, classname->name, path);
    struct stat st {};
    // A file that does not exist fails quietly and leaves any message to the caller; the error
    // below is for one that exists but is of no known kind.
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
        return QERR_GENERIC;
    error("%s: unknown external object type", filename);
    return QERR_GENERIC;
}

} // extern "C"
