// Feeds arbitrary file contents to the file object's reading messages and
// to the buffered stream over a file: the first bytes choose the byte
// order and a script of reads (with their counts), the rest is the file.
#include "support/boot.h"
#include "core/posting/post_sink.h"
#include "files/files_entries.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Swallows each posted line, so messages posted during the runs print nothing through this sink.
static void discard_line(void *, int, object *, const char *) {}

namespace {

std::string g_folder;
int16_t g_path = 0;

// Byte 0 sets the byte order and bytes 1 to 7 each drive one read; run_stream reuses bytes 1 to 3
// for its own steps.
constexpr size_t kScript = 8;

const char *const kReads[] = {"readbytes",   "readchars",   "readstring", "readint16",
                              "readint32",   "readfloat32", "readfloat64", "readline",
                              "readtext"};

// An object answer belongs to the caller and is freed here; other atom types hold nothing to
// release.
void free_answer(atom *rv) {
    if (atom_gettype(rv) == ATOM_OBJ)
        object_free(atom_getobj(rv));
}

void run_object(const uint8_t *script) {
    atom args[2];
    atom_setsym(args, gensym((g_folder + "/input").c_str()));
    atom_setsym(args + 1, gensym("read"));
    void *x = object_new_typed(gensym("nobox"), gensym("obfile"), 2, args);
    if (!x)
        return;
    object_attr_setsym(x, gensym("byteorder"), gensym(script[0] & 1 ? "big" : "little"));
    for (size_t i = 1; i < kScript; ++i) {
        atom count, rv{};
        // The high four bits give a count of 1 to 15, and zero there means 600. For example, 0x83
        // (131) asks for 8 with "readfloat32" (131 % 9 = 5), then moves to position 3.
        atom_setlong(&count, script[i] >> 4 ? script[i] >> 4 : 600);
        object_method_typed(x, gensym(kReads[script[i] % 9]), 1, &count, &rv);
        free_answer(&rv);
        if (script[i] & 0x80)
            object_attr_setlong(x, gensym("position"), script[i] & 7);
    }
    object_free(x);
}

void run_stream(const uint8_t *script) {
    toolfile *f = toolfile_new("input", g_path, 0);
    if (!f)
        return;
    // Reads at most 1020 characters (255 * 4), stopping early at a negative answer, so the seek
    // starts from varying buffer states.
    for (qlong i = 0; i < script[1] * 4 && toolfile_getc(f) >= 0; ++i) {
    }
    // The target is 0 to 255, which can lie beyond the end of a short file.
    toolfile_seek(f, script[2]);
    if (script[3] & 1)
        toolfile_burp(f);
    while (toolfile_getc(f) >= 0) {
    }
    toolfile_freedata(f);
    freeobject(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    qor::post_setsink(discard_line, nullptr);
    char name[] = "/tmp/qor_obfile_fuzz_XXXXXX";
    if (!mkdtemp(name))
        std::abort();
    g_folder = name;
    if (path_frompathname(g_folder.c_str(), &g_path, nullptr) != 0)
        std::abort();
    obfile_init();
    // g_folder was constructed before this registration, so it is still alive when the handler
    // runs at exit.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Script bytes missing from a short input stay zero: little-endian, "readbytes" of 600, no
    // repositioning.
    uint8_t script[kScript] = {};
    for (size_t i = 0; i < kScript && i < size; ++i)
        script[i] = data[i];
    const size_t head = size < kScript ? size : kScript;
    // A new file each time: truncating the last one's bytes made the file
    // system flush it on close.
    const std::string input = g_folder + "/input";
    std::remove(input.c_str());
    // The temporary stream closes at the end of this statement, so the contents are written before
    // either reader opens the file.
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char *>(data + head), std::streamsize(size - head));
    run_object(script);
    run_stream(script);
    return 0;
}
