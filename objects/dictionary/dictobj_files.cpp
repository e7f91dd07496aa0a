/*
** objects/dictionary/dictobj_files.cpp
** A dict object's files: JSON or YAML read and written on the main
** thread, the suffix rule that names them, and the watcher that reads
** the remembered file again when it changes on disk.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/dictionaryfile.h"
#include "qor/dictobj.h"
#include "qor/filedialog.h"
#include "qor/filewatcher.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace qor::dictobj {

namespace {

// Public calls such as read_later and write_later only queue work; the deferred functions then
// settle a name, folder and type and hand them to read_file or write_file. A successful read or
// write passes through remember_file, which records the absolute path that the "again" calls use
// later. A change on disk comes in through file_changed and takes the same path as a repeated
// read, except that the watcher is left in place.
constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kYaml = FOURCC('Y', 'A', 'M', 'L');
constexpr uint32_t kDict = FOURCC('D', 'I', 'C', 'T');
constexpr size_t kNameMax = 2047;

symbol *sym(const char *s) { return gensym(s); }

// Ignores case. The length test keeps the pointer from landing before the start of a name shorter
// than the suffix.
bool has_suffix(const char *name, const char *suffix) {
    const size_t n = std::strlen(name), k = std::strlen(suffix);
    return n >= k && strcasecmp(name + n - k, suffix) == 0;
}

bool is_yaml(const char *name, uint32_t type) {
    return type == kYaml || has_suffix(name, ".yaml") || has_suffix(name, ".yml");
}

// Leaves the name as it was when the suffix does not fit. The strict comparison keeps one place
// for the closing zero.
void append(char *name, const char *suffix) {
    const size_t n = std::strlen(name);
    if (n + std::strlen(suffix) < PATH_CHARS_MAX)
        std::strcat(name, suffix);
}

// With file_absolute null, remembered() fails, so writing again asks for a file and reading again
// does nothing.
void forget_file(DictObject *x) {
    x->file_absolute = nullptr;
    x->file_name = nullptr;
    x->file_path = 0;
}

void stop_watching(DictObject *x) {
    if (x->watcher) {
        filewatcher_stop(x->watcher);
        object_free(x->watcher);
        x->watcher = nullptr;
    }
}

// The three fields are set together or cleared together, so a name is not left beside another
// file's folder.
void remember_file(DictObject *x, const char *name, int16_t path, bool watch) {
    char full[PATH_CHARS_MAX];
    if (path_topathname(path, name, full) != QERR_NONE) {
        forget_file(x);
        return;
    }
    x->file_absolute = sym(full);
    x->file_path = path;
    x->file_name = sym(name);
    if (watch)
        watch_file(x, name, path);
}

// The file is parsed into a separate dictionary first, so a failed read leaves the contents and
// the remembered file untouched.
void read_file(DictObject *x, const char *name, int16_t path, uint32_t type, bool watch) {
    dictionary *d = nullptr;
    const qerr err = is_yaml(name, type) ? dictionary_read_yaml(name, path, &d)
                                         : dictionary_read(name, path, &d);
    if (err != QERR_NONE || !d) {
        // A reader that reports no error but gives no dictionary is shown as -1.
        object_error(&x->ob, "cannot read dictionary: %ld", static_cast<long>(err ? err : -1));
        if (d)
            object_free(d);
        return;
    }
    // Copies into the existing dictionary, so x->dict stays the same pointer for whoever holds it.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dictobj_modify(&x->ob, x->dict);
    remember_file(x, name, path, watch);
}

void write_file(DictObject *x, char *name, int16_t path, uint32_t type) {
    // May lengthen the name and settle the type, so it must run before the writer is chosen. A
    // DICT type is not YAML and goes to dictionary_write.
    enforce_filesuffix(name, &type);
    const qerr err = type == kYaml ? dictionary_write_yaml(x->dict, name, path)
                                   : dictionary_write(x->dict, name, path);
    if (err == QERR_NONE)
        remember_file(x, name, path, true);
    else
        forget_file(x);
}

bool ask_save(char *name, int16_t *path, uint32_t *type) {
    static const uint32_t types[] = {kDict, kJson, kYaml};
    saveas_promptset("Export as file...");
    *type = kJson;
    return saveasdialog_extended(name, path, type, types, 3) == QERR_NONE;
}

void deferred_read(DictObject *x, symbol *s, short argc, atom *argv) {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    if (argc > 0 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym->name[0]) {
        std::strncat(name, argv[0].a_w.w_sym->name, kNameMax);
        // "readany" takes the name as given. Other selectors add a suffix where needed, so song is
        // looked up as song.json.
        if (s != sym("readany"))
            enforce_filesuffix(name, &type);
        char wanted[PATH_CHARS_MAX];
        // Kept for the error message, as name is handed to the search in a buffer it can change.
        std::strcpy(wanted, name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != QERR_NONE) {
            object_error(&x->ob, "file not found: %s", wanted);
            return;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0) != QERR_NONE) {
        return;
    }
    read_file(x, name, path, type, true);
}

void deferred_write(DictObject *x, symbol *, short argc, atom *argv) {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = path_getdefault();
    uint32_t type = 0;
    if (argc > 0 && argv[0].a_type == ATOM_SYM && argv[0].a_w.w_sym->name[0]) {
        const char *given = argv[0].a_w.w_sym->name;
        char file[PATH_CHARS_MAX] = "";
        // A name with a slash is split into folder and file. If that fails, or there is no slash,
        // the given name is used whole.
        if (std::strchr(given, '/') && path_frompotentialpathname(given, &path, file) == QERR_NONE)
            std::strncat(name, file, kNameMax);
        else
            std::strncat(name, given, kNameMax);
    } else if (!ask_save(name, &path, &type)) {
        return;
    }
    write_file(x, name, path, type);
}

// The remembered file by its absolute path: its folder may have a new id
// since it was read.
bool remembered(DictObject *x, char *name, int16_t *path) {
    return x->file_absolute && path_frompathname(x->file_absolute->name, path, name) == QERR_NONE;
}

void deferred_writeagain(DictObject *x, symbol *, short, atom *) {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    // The format follows the suffix alone. A remembered notes.txt counts as JSON, so write_file
    // turns it into notes.txt.json.
    if (remembered(x, name, &path))
        type = is_yaml(name, 0) ? kYaml : kJson;
    else if (!ask_save(name, &path, &type))
        return;
    write_file(x, name, path, type);
}

// watch: false when a change on disk caused the read, whose watcher runs on.
void reread(DictObject *x, bool watch) {
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    if (!remembered(x, name, &path)) {
        // Silent when no file was remembered; an error is posted only when a remembered one can't
        // be resolved.
        if (x->file_absolute)
            object_error(&x->ob, "file not found: %s", x->file_absolute->name);
        return;
    }
    read_file(x, name, path, 0, watch);
}

void deferred_readagain(DictObject *x, symbol *, short, atom *) { reread(x, true); }
void deferred_filechanged(DictObject *x, symbol *, short, atom *) { reread(x, false); }

// Passes on at most one argument, which is as many as the deferred functions here look at.
template <typename F>
void later(DictObject *x, F fn, symbol *s, qlong argc, atom *argv) {
    defer(x, reinterpret_cast<deferfn>(fn), s, static_cast<short>(argc > 1 ? 1 : argc), argv);
}

} // namespace

// Makes name and type agree, where type is both input and output and 0 means undecided. Undecided,
// song.yml sets YAML and notes.txt becomes notes.txt.json. A type already chosen wins by adding a
// suffix, not replacing one: a.json wanted as YAML becomes a.json.yaml. DICT leaves the name
// alone.
void enforce_filesuffix(char *name, uint32_t *type) {
    const char *dot = std::strrchr(name, '.');
    const char *slash = std::strrchr(name, '/');
    // A dot before the last slash belongs to a folder, so my.files/song counts as having no
    // suffix.
    if (dot && slash && dot < slash)
        dot = nullptr;
    const uint32_t want = *type;
    if (!dot) {
        if (want == kJson || want == 0) {
            append(name, ".json");
            *type = kJson;
        } else if (want == kYaml) {
            append(name, ".yaml");
        }
    } else if (strcasecmp(dot, ".json") == 0) {
        if (want == kYaml)
            append(name, ".yaml");
        else if (want == 0)
            *type = kJson;
    } else if (strcasecmp(dot, ".yaml") == 0 || strcasecmp(dot, ".yml") == 0) {
        if (want == kJson)
            append(name, ".json");
        else if (want == 0)
            *type = kYaml;
    } else if (want == kJson || want == 0) {
        append(name, ".json");
        *type = kJson;
    } else if (want == kYaml) {
        append(name, ".yaml");
    }
}

void read_later(DictObject *x, symbol *selector, qlong argc, atom *argv) {
    later(x, deferred_read, selector, argc, argv);
}

void write_later(DictObject *x, symbol *name) {
    atom a;
    // deferred_write looks inside the symbol it is given, so a null name is swapped for a real
    // symbol here.
    atom_setsym(&a, name ? name : sym(""));
    later(x, deferred_write, sym("write"), 1, &a);
}

void writeagain_later(DictObject *x) { later(x, deferred_writeagain, sym("writeagain"), 0, nullptr); }

void readagain_later(DictObject *x) { later(x, deferred_readagain, sym("readagain"), 0, nullptr); }

void file_changed(DictObject *x, const char *, qlong) {
    later(x, deferred_filechanged, sym("filechanged"), 0, nullptr);
}

// The old watcher goes first, so the object has at most one. If none can be made, x->watcher stays
// null and the file is simply not watched.
void watch_file(DictObject *x, const char *name, int16_t path) {
    stop_watching(x);
    x->watcher = filewatcher_new(&x->ob, path, name);
    if (x->watcher)
        filewatcher_start(x->watcher);
}

// The watcher was made with this object as its owner, so it must be stopped before the object goes
// away.
void files_free(DictObject *x) {
    stop_watching(x);
    forget_file(x);
}

} // namespace qor::dictobj
