/*
** parameters/presets/preset_files.cpp
** Preset files: the box's slots written to and read from JSON files, on
** the main thread, through the open and save dialogs when no name is
** given; a live storage link handles its own files.
*/
#include "parameters/presets/preset_record.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdint>
#include <cstring>

namespace qor {

namespace {

// Moves a box's slots to and from JSON files on disk. jpreset_write and jpreset_read first offer
// their message to a linked storage object; when there is none they defer do_write or do_read,
// which take slot and name from the atoms through file_args. Writing has jpreset_jsave fill a
// dictionary, with x->selected narrowing it to one slot for that call. Reading settles the file's
// type first, then gives the parsed dictionary to apply_file, which adds its slots and turns their
// box ids into objects.
constexpr uint32_t json_type() { return uint32_t('J') << 24 | uint32_t('S') << 16 | uint32_t('O') << 8 | 'N'; }

struct FileArgs {
    qlong slot = 0;
    symbol *name = nullptr;
};

// Accepts a slot and a name, a name alone, or neither: "3 foo" gives slot 3 and foo, "foo" gives
// slot 0 and foo. Anything else, a float in front included, leaves slot 0 and the empty name,
// which makes the callers open a dialog.
FileArgs file_args(qlong argc, atom *argv) {
    FileArgs a;
    a.name = gensym("");
    if (argc > 0 && argv[0].a_type == ATOM_LONG) {
        a.slot = argv[0].a_w.w_long;
        if (argc > 1 && argv[1].a_type == ATOM_SYM)
            a.name = argv[1].a_w.w_sym;
    } else if (argc > 0 && argv[0].a_type == ATOM_SYM) {
        a.name = argv[0].a_w.w_sym;
    }
    return a;
}

// True means the linked object was sent the message with its arguments unchanged, so the caller
// must not do the local file work as well.
bool forwarded(PresetBox *x, symbol *s, qlong argc, atom *argv) {
    if (!jpreset_pattrstorage_ensure(x, x->storagename))
        return false;
    object_method_typed(x->storage, s, argc, argv, nullptr);
    return true;
}

// The types a read offers: the documents', or the one the box was named.
int16_t read_types(PresetBox *x, uint32_t *types) {
    int16_t count = 0;
    const char *name = x->filetypename ? x->filetypename->name : "";
    if (!*name) {
        typelist_make(types, TYPELIST_DOCUMENTS, &count);
        return count;
    }
    // Packs up to four characters, the first in the highest byte, with zeros for missing ones:
    // "ab" gives 0x61620000. The uint8_t cast keeps a byte above 127 from spreading its sign over
    // the others.
    uint32_t type = 0;
    for (int i = 0; i < 4; i++) {
        const uint32_t c = *name ? uint8_t(*name++) : 0;
        type |= c << (24 - 8 * i);
    }
    types[0] = type;
    return 1;
}

// A name with folders names the file's folder; a bare name goes in the
// default folder.
bool name_to_folder(const char *given, char *name, int16_t *path) {
    if (!std::strchr(given, '/')) {
        strncpy_zero(name, given, PATH_CHARS_MAX);
        *path = path_getdefault();
        return true;
    }
    char folder[PATH_CHARS_MAX] = "";
    path_splitnames(given, folder, name);
    // An empty file part fails as well, so a folder alone is refused.
    return path_frompathname(folder, path, nullptr) == QERR_NONE && *name;
}

void do_write(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<PresetBox *>(owner);
    const FileArgs a = file_args(argc, argv);
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    if (a.name == gensym("")) {
        uint32_t type = json_type(), types[1] = {json_type()};
        strncpy_zero(name, "untitled.qorpresets", sizeof name);
        if (saveasdialog_extended(name, &path, &type, types, 1) != QERR_NONE)
            return;
    } else if (!name_to_folder(a.name->name, name, &path)) {
        object_error(&x->b.b_ob, "preset: cannot write %s", a.name->name);
        return;
    }
    dictionary *d = dictionary_new();
    if (!d)
        return;
    // While this is nonzero jpreset_jsave skips the other slots. It goes back to 0 right after, or
    // a later save would keep just this slot.
    x->selected = a.slot;
    jpreset_jsave(x, d);
    x->selected = 0;
    if (dictionary_write(d, name, path) != QERR_NONE)
        object_error(&x->b.b_ob, "preset: could not write %s", name);
    object_free(d);
}

// A slot in the file replaces the one with its number and the others stay: a file with 2 and 5
// leaves slot 1 alone. The new data names objects by box id, so jpreset_loadbang has to follow
// before a recall can reach them.
void apply_file(PresetBox *x, dictionary *d) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym("preset_data"), &count, &atoms) != QERR_NONE)
        return;
    jpreset_attr_setpresetdata(x, nullptr, count, atoms);
    jpreset_loadbang(x);
}

void do_read(void *owner, symbol *, short argc, atom *argv) {
    auto *x = static_cast<PresetBox *>(owner);
    const FileArgs a = file_args(argc, argv);
    uint32_t types[TYPELIST_MAX] = {};
    const int16_t count = read_types(x, types);
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    if (a.name != gensym("")) {
        strncpy_zero(name, a.name->name, sizeof name);
        if (locatefile_extended(name, &path, &type, types, count) != QERR_NONE) {
            object_error(&x->b.b_ob, "preset: file %s not found", a.name->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, types, count) != QERR_NONE) {
        return;
    } else if (!type) {
        // A panel may answer without a type: the file's own, as a search
        // through those types would give it.
        t_fileinfo info{};
        if (path_extendedfileinfo(name, path, &info, types, count, 1) == QERR_NONE)
            type = info.type;
    }
    if (type != json_type()) {
        object_error(&x->b.b_ob, "importing old preset files not implemented");
        return;
    }
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE || !d)
        return;
    apply_file(x, d);
    object_free(d);
}

} // namespace

void jpreset_write(PresetBox *x, symbol *s, qlong argc, atom *argv) {
    // file_args reads no more than two atoms, so the count is cut to 2 before it is narrowed to
    // short.
    if (!forwarded(x, s, argc, argv))
        defer(x, do_write, s, short(argc > 2 ? 2 : argc), argv);
}

void jpreset_read(PresetBox *x, symbol *s, qlong argc, atom *argv) {
    if (!forwarded(x, s, argc, argv))
        defer(x, do_read, s, short(argc > 2 ? 2 : argc), argv);
}

} // namespace qor
