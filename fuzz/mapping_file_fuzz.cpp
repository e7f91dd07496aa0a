// Mapping tables from outside: the input read as a mapping file (any
// bytes, loaded by name into a patcher whose parameters "float" and "int"
// have boxes, saved and loaded again), and the same bytes as JSON standing
// for a document's "parameter_map" entry, loaded, written and read back.
// Nothing may crash, hang or leak; a table written once writes the same
// form again after it is read back.
#include "fuzz/fuzz_hub_device.h"
#include "fuzz/fuzz_json.h"
#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "parameters/mapping/parameter_map.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qor::fuzz::check;

std::string g_folder;

std::string full(const char *name) { return g_folder + "/" + name; }

object *make_device() {
    object *p = qor::fuzz::make_patcher();
    qor::fuzz::parameter(p, "float", PARAM_TYPE_FLOAT, 0, 0);
    qor::fuzz::parameter(p, "int", PARAM_TYPE_INT, 0, 1);
    return p;
}

std::string table_text(object *p) {
    dictionary *d = dictionary_new();
    parameter_map_appendtodictionary(p, d);
    std::string text = qor::fuzz::json_text(d);
    object_free(d);
    return text;
}

void as_file(const uint8_t *data, size_t size) {
    std::ofstream(full("in.qormap"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    object *p = make_device();
    parameter_map_loadmappings(p, gensym("in.qormap"));
    parameter_map_savemappings(p, gensym(full("out.qormap").c_str()));
    object *q = make_device();
    parameter_map_loadmappings(q, gensym("out.qormap"));
    check(table_text(p) == table_text(q));
    object_free(p);
    object_free(q);
}

void as_document_entry(const uint8_t *data, size_t size) {
    dictionary *entry = qor::fuzz::json_input(data, size);
    if (!entry)
        return;
    dictionary *doc = dictionary_new();
    dictionary_appenddictionary(doc, gensym("parameter_map"), &entry->d_ob);
    object *p = make_device();
    parameter_map_fromdictionary_direct(p, doc, 0);
    dictionary *written = dictionary_new();
    parameter_map_appendtodictionary(p, written);
    object *q = make_device();
    parameter_map_fromdictionary_direct(q, written, 0);
    check(table_text(p) == table_text(q));
    object_free(written);
    object_free(doc);
    object_free(p);
    object_free(q);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::fuzz::boot_with_patchers();
    parameter_map_init();
    fileformat_init(); // ".qormap" names a mapping file
    char name[] = "/tmp/qor_fuzz_mapfile_XXXXXX";
    check(mkdtemp(name) != nullptr);
    g_folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    int16_t path = 0;
    check(path_frompathname((g_folder + "/").c_str(), &path, nullptr) == 0);
    path_setdefault(path, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    as_file(data, size);
    as_document_entry(data, size);
    return 0;
}
