/*
** files/json/json_reader.cpp
** The JSON reader (class "jsonreader"): JSON text becomes dictionaries,
** atom arrays and atoms, or a failure whose text says where and why.
*/
#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "files/json/json_reader_record.h"

#include "qor/class.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace qor {
namespace {

// Runs one parse at a time on a reader object and keeps its outcome there. The parse method
// measures its text and hands over to parse_len, which resets the state, runs the automaton, takes
// the value off the stack and drops the working storage. Result, position, line and ending mode
// stay behind, so a failure can be described afterwards; the text pointer does not, so errorstring
// is given the text again. The exported calls check their arguments and reach these methods by
// name.
qorclass *s_reader_class;

// Overwrites pointers without freeing them, so a reader that has been used must release its stack,
// prescan and buffer first, as begin_parse does.
void start_state(jsonreader *r) {
    r->r_text = nullptr;
    r->r_length = 0;
    r->r_pos = 0;
    r->r_result = 0;
    r->r_stack = nullptr;
    r->r_spare = nullptr;
    r->r_key = nullptr;
    r->r_line = 1;
    r->r_char = 0;
    r->r_endmode = -1;
    r->r_buf = nullptr;
    r->r_fill = 0;
    r->r_capacity = 0;
    r->r_escaped = 0;
    r->r_deep = 0;
    r->r_state = JS_START;
    r->r_code = 0;
    r->r_high = 0;
    r->r_prescan = nullptr;
}

void *reader_new() {
    auto *r = static_cast<jsonreader *>(object_alloc(s_reader_class));
    if (r)
        start_state(r);
    return r;
}

void reader_free(jsonreader *r) {
    jsonreader_stack_clear(r, true);
    jsonreader_prescan_free(r);
    if (r->r_buf)
        sysmem_freeptr(r->r_buf);
    r->r_buf = nullptr;
}

// The parse's own storage goes; on failure with whatever it had built.
void end_parse(jsonreader *r) {
    // Taken before the stack is cleared, since the mode of the top entry shows what was still open
    // when the parse stopped; -1 means the stack was empty.
    r->r_endmode = r->r_stack ? r->r_stack->e_mode : -1;
    jsonreader_stack_clear(r, r->r_result != 0);
    jsonreader_prescan_free(r);
    sysmem_freeptr(r->r_buf);
    r->r_buf = nullptr;
    r->r_text = nullptr;
}

bool begin_parse(jsonreader *r, const char *text, qlong length) {
    jsonreader_stack_clear(r, true);
    jsonreader_prescan_free(r);
    if (r->r_buf)
        sysmem_freeptr(r->r_buf);
    start_state(r);
    r->r_text = text;
    r->r_length = length;
    r->r_buf = static_cast<char *>(sysmem_newptr(kJsonBufferStart));
    if (!r->r_buf)
        return false;
    r->r_capacity = kJsonBufferStart;
    // The bottom entry receives the finished value: the automaton reports success only when this
    // entry is on top again and holds exactly one atom.
    return jsonreader_push(r, JSONMODE_DONE) != nullptr;
}

void *reader_parse_len(jsonreader *r, const char *text, qlong length, atom *value) {
    if (!begin_parse(r, text, length)) {
        r->r_result = -1;
    } else {
        jsonreader_run(r);
        // The caller's atom is written only on success; after a failure it keeps what it held.
        if (r->r_result == 0)
            *value = r->r_stack->e_argv[0];
    }
    // With the count at zero, the stack clearing in end_parse finds no atom here that it could
    // take for its own.
    if (r->r_result == 0)
        r->r_stack->e_argc = 0; // the value is the caller's now
    end_parse(r);
    // The result code travels as a pointer-sized word, and jsonreader_parse_len casts it back: -1
    // comes out as -1, and 0 travels as a null pointer.
    return reinterpret_cast<void *>(static_cast<intptr_t>(r->r_result));
}

void *reader_parse(jsonreader *r, const char *text, atom *value) {
    return reader_parse_len(r, text, static_cast<qlong>(std::strlen(text)), value);
}

void *reader_errorstring(jsonreader *r, const char *text, char *out) {
    jsonreader_describe(r, text, out);
    return nullptr;
}

void make_reader_class() {
    jsonreader_entry_initclass();
    qorclass *c = class_new("jsonreader", as_method(reader_new), as_method(reader_free),
                            sizeof(jsonreader), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(reader_parse), "parse", ATOM_CANT, 0);
    class_addmethod(c, as_method(reader_parse_len), "parse_len", ATOM_CANT, 0);
    class_addmethod(c, as_method(reader_errorstring), "errorstring", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_reader_class = c;
}

void *word(qlong n) { return reinterpret_cast<void *>(static_cast<intptr_t>(n)); }

bool is_reader(object *x) { return x && object_classname_compare(x, gensym("jsonreader")); }

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// A class of that name already there (a stand-in a test registered) is
// left alone.
void jsonreader_initclass() {
    static std::once_flag once;
    // Threads arriving together wait here until the first has finished, so none goes on with a
    // half-made class.
    std::call_once(once, [] {
        if (!class_getifloaded(gensym("nobox"), gensym("jsonreader")))
            make_reader_class();
    });
}

qerr jsonreader_parse_len(object *reader, const char *text, qlong length, atom *value) {
    if (!is_reader(reader) || !text || !value || length < 0)
        return QERR_GENERIC;
    return static_cast<qerr>(reinterpret_cast<intptr_t>(
        object_method(reader, gensym("parse_len"), text, word(length), value)));
}

qerr jsonreader_errorstring(object *reader, const char *text, char *out) {
    if (!is_reader(reader) || !out)
        return QERR_GENERIC;
    object_method(reader, gensym("errorstring"), text, out);
    return QERR_NONE;
}

} // extern "C"
