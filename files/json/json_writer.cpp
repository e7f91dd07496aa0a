/*
** files/json/json_writer.cpp
** The JSON writer: the "nobox" class "jsonwriter", which appends
** dictionaries, atom arrays and atoms as JSON text to a growing handle in
** the layout of every JSON file the system writes (tabs per level,
** " : " after keys, "[ ... ]" arrays, line feeds only).
*/
#include "core/classes/class_record.h"
#include "core/dictionaries/dictionary_internal.h"
#include "files/files_entries.h"
#include "files/json/json_float_text.h"

#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Deeper lines still start at this many tabs.
constexpr qlong kMaxIndent = 511;
// Containers nested deeper than this are written as null: the walk
// recurses on the thread's stack.
constexpr qlong kMaxDepth = 1024;

// Text written since the output was last brought up to date, in blocks
// that are never moved: growing one handle by copying it again and again
// costs more than all the rest of the writing of a large document.
constexpr qlong kBlockSize = 64 * 1024 - 64;
struct Block {
    Block *next;
    qlong used;
    char text[kBlockSize];
};

// The containers being written, innermost first, so that one that holds
// itself is found the first time round.
struct OpenValue {
    const object *value;
    OpenValue *outer;
};

struct JsonWriter {
    object ob;
    qlong level;    // tabs before each line
    handle out;     // zero-terminated text; null only after the free routine
    qlong length;   // text bytes, without the terminator, pending ones included
    qlong first;    // set once the dictionary being written has an entry
    qlong detached; // set: the caller frees the output
    Block *head, *tail; // pending text, oldest first
    qlong flushed;      // text bytes already in the handle
    qlong depth;        // containers open now
    OpenValue *open;    // and which they are
    bool failed;        // memory ran out: the text is incomplete
};

qorclass *s_writer_class;
qorclass *s_dictionary_class, *s_atomarray_class, *s_string_class;
symbol *s_getsize, *s_getindex, *s_getptr;

JsonWriter *as_writer(object *x) {
    if (!qor::object_isvalid(x) || !s_writer_class || qor::object_classrecord(x) != s_writer_class)
        return nullptr;
    return reinterpret_cast<JsonWriter *>(x);
}

bool is_class(const object *x, qorclass *c) {
    return qor::object_isvalid(x) && qor::object_classrecord(x) == c;
}

/* Output */

void drop_blocks(JsonWriter *w) {
    while (Block *b = w->head) {
        w->head = b->next;
        sysmem_freeptr(b);
    }
    w->tail = nullptr;
}

bool add_block(JsonWriter *w) {
    auto *b = static_cast<Block *>(sysmem_newptr(sizeof(Block)));
    if (!b) {
        w->failed = true;
        return false;
    }
    b->next = nullptr;
    b->used = 0;
    (w->tail ? w->tail->next : w->head) = b;
    w->tail = b;
    return true;
}

void append_slow(JsonWriter *w, const char *text, qlong n) {
    if (w->failed)
        return;
    while (n > 0) {
        if ((!w->tail || w->tail->used == kBlockSize) && !add_block(w))
            return;
        qlong room = kBlockSize - w->tail->used;
        qlong part = n < room ? n : room;
        std::memcpy(w->tail->text + w->tail->used, text, static_cast<size_t>(part));
        w->tail->used += part;
        w->length += part;
        text += part;
        n -= part;
    }
}

// Most pieces are a few bytes that fit the open block.
inline void append(JsonWriter *w, const char *text, qlong n) {
    Block *b = w->tail;
    if (b && kBlockSize - b->used >= n) {
        std::memcpy(b->text + b->used, text, static_cast<size_t>(n));
        b->used += n;
        w->length += n;
        return;
    }
    append_slow(w, text, n);
}

// Moves the pending text into the handle, sized to the text and its
// terminator.
bool flush(JsonWriter *w) {
    if (w->failed)
        return false;
    if (!w->out) {
        w->out = sysmem_newhandle(w->length + 1);
        w->flushed = 0;
    } else if (sysmem_handlesize(w->out) != w->length + 1 &&
               sysmem_resizehandle(w->out, w->length + 1) != QERR_NONE) {
        w->failed = true;
    }
    if (!w->out)
        w->failed = true;
    if (w->failed)
        return false;
    char *end = *w->out + w->flushed;
    for (Block *b = w->head; b; b = b->next) {
        std::memcpy(end, b->text, static_cast<size_t>(b->used));
        end += b->used;
    }
    *end = 0;
    w->flushed = w->length;
    drop_blocks(w);
    return true;
}

void append_text(JsonWriter *w, const char *text) {
    append(w, text, static_cast<qlong>(std::strlen(text)));
}

struct Tabs {
    char text[kMaxIndent];
    constexpr Tabs() : text() {
        for (char &c : text)
            c = '\t';
    }
};
constexpr Tabs kTabs;

void indent(JsonWriter *w) { append(w, kTabs.text, w->level < kMaxIndent ? w->level : kMaxIndent); }

void line(JsonWriter *w, const char *text) {
    indent(w);
    append_text(w, text);
    append(w, "\n", 1);
}

/* Strings */

// What each byte becomes inside a JSON string: 0 itself, 'u' a \u escape,
// else the letter after a backslash. Control bytes are escaped, never
// written raw: the reader drops raw ones, so the text would lose them.
struct EscapeTable {
    char code[256];
    constexpr EscapeTable() : code() {
        for (int c = 1; c < 0x20; c++)
            code[c] = 'u';
        code['\b'] = 'b';
        code['\t'] = 't';
        code['\n'] = 'n';
        code['\f'] = 'f';
        code['\r'] = 'r';
        code['"'] = '"';
        code['\\'] = '\\';
    }
};
constexpr EscapeTable kEscapes;

// The text's bytes, escaped, without the quotes.
void string_body(JsonWriter *w, const char *text) {
    const char *run = text;
    const char *p = text;
    for (;; p++) {
        auto c = static_cast<unsigned char>(*p);
        if (c == 0)
            break;
        char code = kEscapes.code[c];
        if (!code)
            continue;
        append(w, run, p - run);
        if (code == 'u') {
            static const char hex[] = "0123456789abcdef";
            char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            append(w, u, 6);
        } else {
            char e[2] = {'\\', code};
            append(w, e, 2);
        }
        run = p + 1;
    }
    append(w, run, p - run);
}

void string(JsonWriter *w, const char *text) {
    append(w, "\"", 1);
    string_body(w, text);
    append(w, "\"", 1);
}

/* Values */

qerr atom_value(JsonWriter *w, const atom *a);

// Opens one more container; false (and null written) when it is one of
// those already open, or past the nesting limit.
bool enter(JsonWriter *w, const object *value, OpenValue *node) {
    for (OpenValue *o = w->open; o; o = o->outer) {
        if (o->value == value) {
            object_error(&w->ob, "jsonwriter: a value that holds itself is written as null");
            append(w, "null", 4);
            return false;
        }
    }
    if (w->depth >= kMaxDepth) {
        object_error(&w->ob, "jsonwriter: values nested deeper than %lld levels written as null",
                     static_cast<long long>(kMaxDepth));
        append(w, "null", 4);
        return false;
    }
    node->value = value;
    node->outer = w->open;
    w->open = node;
    w->depth++;
    return true;
}

void leave(JsonWriter *w) {
    w->open = w->open->outer;
    w->depth--;
}

qlong entry_fn(dictionary_entry *e, void *writer) {
    jsonwriter_writeentry(e, static_cast<object *>(writer));
    return 0;
}

qerr dictionary_value(JsonWriter *w, dictionary *d) {
    OpenValue node;
    if (!enter(w, &d->d_ob, &node))
        return QERR_GENERIC;
    line(w, "{");
    w->level++;
    qlong first = w->first;
    w->first = 0;
    qor::dictionary_walk_reading(d, entry_fn, &w->ob);
    w->first = first;
    w->level--;
    append(w, "\n", 1);
    line(w, "}");
    leave(w);
    return QERR_NONE;
}

qerr array_value(JsonWriter *w, object *array) {
    OpenValue node;
    if (!enter(w, array, &node))
        return QERR_GENERIC;
    append(w, "[ ", 2);
    w->level++;
    if (is_class(array, s_atomarray_class)) {
        auto *x = reinterpret_cast<atomarray *>(array);
        for (qlong i = 0; i < x->a_count; i++) {
            if (i)
                append(w, ", ", 2);
            atom_value(w, x->a_atoms + i);
        }
    } else {
        auto count = reinterpret_cast<intptr_t>(object_method(array, s_getsize));
        for (qlong i = 0; i < count; i++) {
            atom a{};
            object_method(array, s_getindex, reinterpret_cast<void *>(static_cast<intptr_t>(i)), &a);
            if (i)
                append(w, ", ", 2);
            atom_value(w, &a);
        }
    }
    w->level--;
    append(w, " ]", 2);
    leave(w);
    return QERR_NONE;
}

void float_value(JsonWriter *w, double f) {
    if (!std::isfinite(f)) {
        object_warn(&w->ob, "detected out-of-range float value (inf or nan) when writing JSON "
                            "file, replacing with 0");
        append(w, "0.", 2);
        return;
    }
    char text[qor::kJsonFloatTextMax];
    append(w, text, static_cast<qlong>(qor::json_float_text(f, text)));
}

void long_value(JsonWriter *w, qlong n) {
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, n);
    append(w, text, r.ptr - text);
}

// Whether the reader takes this text, written plainly, for a semicolon,
// comma, dollar or dollar-symbol atom.
bool reads_as_message_atom(const char *t) {
    auto digit = [](char c) { return c >= '1' && c <= '9'; };
    if ((t[0] == ';' || t[0] == ',') && !t[1])
        return true;
    return t[0] == '$' && digit(t[1]) && !digit(t[2]);
}

// Text that must come back as text: one \u escape keeps the reader from
// taking it for a message atom (a string read from "\u003b" would else
// return as a semicolon the next time round).
void escaped_first(JsonWriter *w, const char *text) {
    static const char hex[] = "0123456789abcdef";
    char u[] = "\"\\u00..";
    u[5] = hex[static_cast<unsigned char>(text[0]) >> 4];
    u[6] = hex[text[0] & 15];
    append(w, u, 7);
    string_body(w, text + 1);
    append(w, "\"", 1);
}

void text_value(JsonWriter *w, const char *text) {
    if (reads_as_message_atom(text))
        escaped_first(w, text);
    else
        string(w, text);
}

qerr object_value(JsonWriter *w, object *o) {
    if (!qor::object_isvalid(o)) {
        append(w, "null", 4);
        return QERR_GENERIC;
    }
    qorclass *c = qor::object_classrecord(o);
    if (c == s_dictionary_class)
        return dictionary_value(w, reinterpret_cast<dictionary *>(o));
    if (c == s_atomarray_class)
        return array_value(w, o);
    if (c == s_string_class) {
        const char *text = static_cast<const char *>(object_method(o, s_getptr));
        text_value(w, text ? text : "");
        return QERR_NONE;
    }
    symbol *name = object_classname(o);
    string(w, name ? name->name : "");
    return QERR_GENERIC;
}

qerr atom_value(JsonWriter *w, const atom *a) {
    switch (a->a_type) {
    case ATOM_NONE:
        append(w, "null", 4);
        return QERR_NONE;
    case ATOM_LONG:
        long_value(w, a->a_w.w_long);
        return QERR_NONE;
    case ATOM_FLOAT:
        float_value(w, a->a_w.w_float);
        return QERR_NONE;
    case ATOM_SYM: {
        // The bare one-character symbols get a \u escape: written plainly
        // they would read back as the semicolon, comma or dollar atoms.
        const char *text = a->a_w.w_sym ? a->a_w.w_sym->name : "";
        if ((text[0] == ';' || text[0] == ',' || text[0] == '$') && !text[1])
            escaped_first(w, text);
        else
            string(w, text);
        return QERR_NONE;
    }
    case ATOM_OBJ:
        return object_value(w, a->a_w.w_obj);
    case ATOM_SEMI:
        string(w, ";");
        return QERR_GENERIC;
    case ATOM_COMMA:
        string(w, ",");
        return QERR_GENERIC;
    case ATOM_DOLLAR: {
        char text[24] = "$";
        auto r = std::to_chars(text + 1, text + sizeof text - 1, a->a_w.w_long);
        *r.ptr = 0;
        string(w, text);
        return QERR_GENERIC;
    }
    case ATOM_DOLLSYM:
        if (a->a_w.w_sym) {
            append(w, "\"$", 2);
            string_body(w, a->a_w.w_sym->name);
            append(w, "\"", 1);
        } else {
            append(w, "\"\"", 2);
        }
        return QERR_GENERIC;
    default:
        object_error(&w->ob, "jsonwriter_writeatom: unsupported atom type: %d", a->a_type);
        append(w, "null", 4);
        return QERR_GENERIC;
    }
}

/* The class */

void *writer_new() {
    auto *w = static_cast<JsonWriter *>(object_alloc(s_writer_class));
    if (!w)
        return nullptr;
    w->level = 0;
    w->out = sysmem_newhandle(1);
    w->length = 0;
    w->first = 0;
    w->detached = 0;
    w->head = w->tail = nullptr;
    w->flushed = 0;
    w->depth = 0;
    w->open = nullptr;
    w->failed = false;
    if (!w->out) {
        object_free(&w->ob);
        return nullptr;
    }
    **w->out = 0;
    return w;
}

qerr result_of(JsonWriter *w, qerr r) { return w->failed ? qerr{QERR_OUTOFMEM} : r; }

void *as_reply(qerr r) { return reinterpret_cast<void *>(static_cast<intptr_t>(r)); }
qerr from_reply(void *r) { return static_cast<qerr>(reinterpret_cast<intptr_t>(r)); }

// The messages check their arguments: any code may send them by name.
void *msg_writedictionary(object *x, dictionary *d) {
    return as_reply(jsonwriter_writedictionary(x, d));
}
void *msg_writeatomarray(object *x, object *a) {
    return as_reply(jsonwriter_writeatomarray(x, reinterpret_cast<atomarray *>(a)));
}
void *msg_writeatom(object *x, const atom *a) { return as_reply(jsonwriter_writeatom(x, a)); }
void *msg_getoutput(object *x, handle *out) { return as_reply(jsonwriter_getoutput(x, out)); }
void *msg_detachoutput(object *x, qlong flag) {
    return as_reply(jsonwriter_detachoutput(x, flag));
}

void make_class() {
    using qor::as_method;
    s_getsize = gensym("getsize");
    s_getindex = gensym("getindex");
    s_getptr = gensym("getptr");
    s_dictionary_class = qor::dictionary_class();
    s_atomarray_class = qor::atomarray_class();
    s_string_class = qor::string_class();
    qorclass *c = class_new("jsonwriter", as_method(writer_new), as_method(jsonwriter_free),
                            sizeof(JsonWriter), nullptr, 0);
    if (!c)
        return;
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(msg_writedictionary), "writedictionary"},
        {as_method(msg_writeatomarray), "writeatomarray"},
        {as_method(msg_writeatom), "writeatom"},
        {as_method(msg_getoutput), "getoutput"},
        {as_method(msg_detachoutput), "detachoutput"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
    if (class_register(gensym("nobox"), c) == QERR_NONE)
        s_writer_class = c;
}

// Another class registered under the name (a stand-in) answers by message.
object *foreign(object *x) {
    return !as_writer(x) && qor::object_isvalid(x) ? x : nullptr;
}

} // namespace

extern "C" {

void jsonwriter_initclass() {
    static std::once_flag once;
    std::call_once(once, make_class);
}

object *jsonwriter_new(void) {
    symbol *nobox = gensym("nobox");
    symbol *name = gensym("jsonwriter");
    if (!class_getifloaded(nobox, name))
        jsonwriter_initclass();
    return static_cast<object *>(object_new(nobox, name));
}

void jsonwriter_free(object *writer) {
    JsonWriter *w = as_writer(writer);
    if (!w)
        return;
    drop_blocks(w);
    if (w->out && !w->detached)
        sysmem_freehandle(w->out);
    w->out = nullptr;
    w->length = w->flushed = 0;
}

qerr jsonwriter_writedictionary(object *writer, struct _dictionary *d) {
    if (!writer || !d)
        return QERR_GENERIC;
    if (object *other = foreign(writer))
        return from_reply(object_method(other, gensym("writedictionary"), d));
    JsonWriter *w = as_writer(writer);
    if (!w || !is_class(&d->d_ob, s_dictionary_class))
        return QERR_GENERIC;
    return result_of(w, dictionary_value(w, d) == QERR_NONE ? QERR_NONE : QERR_GENERIC);
}

qerr jsonwriter_writeatomarray(object *writer, struct _atomarray *a) {
    if (!writer || !a)
        return QERR_GENERIC;
    if (object *other = foreign(writer))
        return from_reply(object_method(other, gensym("writeatomarray"), a));
    JsonWriter *w = as_writer(writer);
    if (!w || !qor::object_isvalid(a))
        return QERR_GENERIC;
    return result_of(w, array_value(w, &a->a_ob));
}

qerr jsonwriter_writeatom(object *writer, const atom *a) {
    if (!writer || !a)
        return QERR_GENERIC;
    if (object *other = foreign(writer))
        return from_reply(object_method(other, gensym("writeatom"), a));
    JsonWriter *w = as_writer(writer);
    if (!w)
        return QERR_GENERIC;
    qerr r = atom_value(w, a);
    return result_of(w, r);
}

qerr jsonwriter_getoutput(object *writer, handle *out) {
    if (!writer || !out)
        return QERR_GENERIC;
    if (object *other = foreign(writer))
        return from_reply(object_method(other, gensym("getoutput"), out));
    JsonWriter *w = as_writer(writer);
    if (!w)
        return QERR_GENERIC;
    // An incomplete text must never reach a file: the caller gets none.
    if (!flush(w)) {
        *out = nullptr;
        return QERR_OUTOFMEM;
    }
    *out = w->out;
    return QERR_NONE;
}

qerr jsonwriter_detachoutput(object *writer, qlong detach) {
    if (!writer)
        return QERR_GENERIC;
    if (object *other = foreign(writer))
        return from_reply(object_method(other, gensym("detachoutput"), detach));
    JsonWriter *w = as_writer(writer);
    if (!w)
        return QERR_GENERIC;
    w->detached = detach != 0;
    return QERR_NONE;
}

qerr jsonwriter_write(object *writer, const char *text) {
    JsonWriter *w = as_writer(writer);
    if (!w || !text)
        return QERR_GENERIC;
    append_text(w, text);
    return result_of(w, QERR_NONE);
}

qerr jsonwriter_writeindent(object *writer) {
    JsonWriter *w = as_writer(writer);
    if (!w)
        return QERR_GENERIC;
    indent(w);
    return result_of(w, QERR_NONE);
}

qerr jsonwriter_writeline(object *writer, const char *text) {
    JsonWriter *w = as_writer(writer);
    if (!w || !text)
        return QERR_GENERIC;
    line(w, text);
    return result_of(w, QERR_NONE);
}

qerr jsonwriter_writestring(object *writer, const char *text) {
    JsonWriter *w = as_writer(writer);
    if (!w || !text)
        return QERR_GENERIC;
    string(w, text);
    return result_of(w, QERR_NONE);
}

qlong jsonwriter_writeentry(struct _dictionary_entry *entry, object *writer) {
    JsonWriter *w = as_writer(writer);
    if (!w || !entry || !entry->e_key)
        return QERR_GENERIC;
    if (w->first)
        append(w, ",\n", 2);
    else
        w->first = 1;
    indent(w);
    string(w, entry->e_key->name);
    append(w, " : ", 3);
    // Raw memory under an object type is no object to look into.
    if (entry->e_flags & DICTIONARY_ENTRY_RAWMEMORY) {
        append(w, "null", 4);
        return QERR_GENERIC;
    }
    return atom_value(w, &entry->e_value);
}

} // extern "C"
