/*
** parameters/mapping/parameter_map_files.cpp
** Mapping files (".qormap", type "qMap"): a JSON text holding one
** dictionary whose only key is the table form, "parameter_map". Saving
** writes the table there; loading hands the file's table to the editing
** controller as one undoable whole-table state that keeps only the
** parameters the patcher has.
**
** Files written before mapping files had a type of their own carry the
** type of JSON text; those still load when their name ends in ".qormap".
*/
#include "parameters/mapping/parameter_map_record.h"

#include "files/handles/sysfile_atomic.h"
#include "files/json/json_file.h"
#include "patcher/controller/controller_edits.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/filedialog.h"
#include "qor/locatefile.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/utils.h"

#include <cstring>
#include <strings.h>

namespace qor::mapping {

namespace {

constexpr uint32_t kMapType = FOURCC('q', 'M', 'a', 'p');
constexpr uint32_t kJsonType = FOURCC('J', 'S', 'O', 'N');
constexpr const char *kSuffix = ".qormap";
constexpr size_t kNameMax = 2048;

bool has_suffix(const char *name) {
    const size_t n = std::strlen(name), k = std::strlen(kSuffix);
    return n > k && ::strcasecmp(name + n - k, kSuffix) == 0;
}

// The name and folder to write to: the given name where its folder
// exists, else the user's choice. False when the user cancelled.
bool save_target(symbol *given, char *name, int16_t *path) {
    if (given && given->name[0] && std::strlen(given->name) < kNameMax &&
        path_frompotentialpathname(given->name, path, name) == QERR_NONE && name[0])
        return true;
    uint32_t type = kMapType;
    const uint32_t types[1] = {kMapType};
    strncpy_zero(name, "Untitled.qormap", PATH_CHARS_MAX);
    return saveasdialog_extended(name, path, &type, types, 1) == QERR_NONE;
}

// The file to read: the given name along the search path, else the
// user's choice. False when the user cancelled.
bool load_source(object *who, symbol *given, char *name, int16_t *path, uint32_t *type) {
    const uint32_t types[2] = {kMapType, kJsonType};
    if (given && given->name[0]) {
        if (std::strlen(given->name) >= kNameMax) {
            object_error(who, "mapping file name too long");
            return false;
        }
        strncpy_zero(name, given->name, PATH_CHARS_MAX);
        if (locatefile_extended(name, path, type, types, 2) == QERR_NONE)
            return true;
        object_error(who, "%s: can't find mapping file", given->name);
    }
    name[0] = 0;
    if (open_dialog(name, path, type, types, 1) != QERR_NONE)
        return false;
    return true;
}

} // namespace

qerr save_mappings(object *who, parameter_map *x, symbol *filename) {
    if (!x)
        return -1;
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    if (!save_target(filename, name, &path))
        return QERR_NONE;
    dictionary *d = dictionary_new();
    if (!d)
        return -1;
    parameter_map_appendtodictionary(x->patcher, d);
    qerr err = -1;
    if (handle text = json_dictionarytext(d)) {
        err = sysfile_writetext_atomic(name, path, kMapType, text, SYSFILE_TEXT_NATIVE);
        sysmem_freehandle(text);
    }
    if (err != QERR_NONE)
        object_error(who, "error %d writing mapping file %s", int(err), name);
    object_free(d);
    return err;
}

qerr load_mappings_dictionary(object *who, parameter_map *x, dictionary *file) {
    object *entry = nullptr;
    if (!file || dictionary_getdictionary(file, syms().parameter_map, &entry) != QERR_NONE ||
        !entry)
        return QERR_NONE;
    object *controller = jpatcher_get_controller(x->patcher);
    if (!controller) {
        object_error(who, "mappings: no editor to load the mappings with");
        return -1;
    }
    dictionary *state = dictionary_new();
    if (!state)
        return -1;
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(entry));
    if (copy)
        dictionary_appenddictionary(state, syms().parameter_map, &copy->d_ob);
    const qerr err = copy ? jpatchercontroller_mapping_state(controller, state) : qerr(-1);
    object_free(state);
    return err;
}

qerr load_mappings(object *who, parameter_map *x, symbol *filename) {
    if (!x)
        return -1;
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t type = 0;
    if (!load_source(who, filename, name, &path, &type))
        return QERR_NONE;
    if (type == kJsonType && !has_suffix(name)) {
        object_error(who, "%s: not a mapping file", name);
        return -1;
    }
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != QERR_NONE || !d) {
        object_error(who, "%s: can't read mapping file", name);
        if (d)
            object_free(d);
        return -1;
    }
    const qerr err = load_mappings_dictionary(who, x, d);
    object_free(d);
    return err;
}

} // namespace qor::mapping

using namespace qor::mapping;

extern "C" {

qerr parameter_map_savemappings(object *patcher, symbol *filename) {
    parameter_map *x = parameter_map_frompatcher(patcher, 0);
    return x ? save_mappings(patcher, x, filename) : qerr(QERR_NONE);
}

qerr parameter_map_loadmappings(object *patcher, symbol *filename) {
    parameter_map *x = parameter_map_frompatcher(patcher, 1);
    return x ? load_mappings(patcher, x, filename) : qerr(-1);
}

} // extern "C"
