/*
** files/watch/yaml_document.cpp
** Converting between YAML documents (libyaml's node tree) and
** dictionaries, atom arrays and atoms.
*/
#include "files/watch/yaml_document.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <yaml.h>

namespace qor {
namespace {

constexpr int kDepthMax = 64;
// Aliases may name a node many times over; this many visits end the read.
constexpr long kVisitsMax = 1000000;

struct Reader {
    yaml_document_t *doc;
    long visits = 0;
    std::string why;
};

bool read_node(Reader &r, yaml_node_t *node, int depth, atom &out);

// How many nodes a read of a node visits, aliases repeated wherever they
// name a node: each node is counted once, so a document whose aliases
// expand past the cap is refused in the time of its size, before a
// million nodes are made only to be freed. Past the depth limit or around
// a cycle the count is unknown and the read's own checks decide. Text
// with no "*" holds no alias: no node is visited twice, and the count is
// skipped.
class VisitCount {
public:
    static constexpr long kUnknown = -1;
    explicit VisitCount(yaml_document_t *doc)
        : doc_(doc), memo_(size_t(doc->nodes.top - doc->nodes.start), kNotYet) {}

    long of(yaml_node_t *node, int depth) {
        if (depth > kDepthMax)
            return kUnknown;
        long &slot = memo_[size_t(node - doc_->nodes.start)];
        if (slot != kNotYet)
            return slot == kCounting ? kUnknown : slot;
        slot = kCounting;
        const long total = children(node, depth);
        slot = total;
        return total;
    }

private:
    static constexpr long kNotYet = -2, kCounting = -3;

    long add(long total, int id, int depth) {
        yaml_node_t *child = yaml_document_get_node(doc_, id);
        const long n = child ? of(child, depth + 1) : 0;
        if (n == kUnknown)
            return kUnknown;
        return total + n > kVisitsMax ? kVisitsMax + 1 : total + n;
    }

    long children(yaml_node_t *node, int depth) {
        long total = 1;
        if (node->type == YAML_SEQUENCE_NODE)
            for (yaml_node_item_t *i = node->data.sequence.items.start;
                 total != kUnknown && total <= kVisitsMax && i < node->data.sequence.items.top; ++i)
                total = add(total, *i, depth);
        if (node->type == YAML_MAPPING_NODE)
            for (yaml_node_pair_t *p = node->data.mapping.pairs.start;
                 total != kUnknown && total <= kVisitsMax && p < node->data.mapping.pairs.top; ++p)
                total = add(total, p->value, depth);
        return total;
    }

    yaml_document_t *doc_;
    std::vector<long> memo_;
};

// A plain scalar that reads whole as an integer or a finite number is
// one; quoted text and anything else is a symbol.
atom read_scalar(const yaml_node_t *node) {
    const char *text = reinterpret_cast<const char *>(node->data.scalar.value);
    atom a;
    if (node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE && text[0]) {
        char *end = nullptr;
        errno = 0;
        long long n = std::strtoll(text, &end, 10);
        if (!*end && errno == 0) {
            atom_setlong(&a, qlong(n));
            return a;
        }
        double f = std::strtod(text, &end);
        if (!*end && std::isfinite(f) && std::strpbrk(text, "0123456789")) {
            atom_setfloat(&a, f);
            return a;
        }
    }
    atom_setsym(&a, gensym(text));
    return a;
}

void discard(atom &a) {
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
        object_free(a.a_w.w_obj);
    a.a_type = ATOM_NONE;
}

bool read_mapping(Reader &r, yaml_node_t *node, int depth, dictionary *d) {
    for (yaml_node_pair_t *p = node->data.mapping.pairs.start; p < node->data.mapping.pairs.top;
         ++p) {
        yaml_node_t *key = yaml_document_get_node(r.doc, p->key);
        yaml_node_t *value = yaml_document_get_node(r.doc, p->value);
        if (!key || !value || key->type != YAML_SCALAR_NODE) {
            r.why = "a key that is not a scalar";
            return false;
        }
        atom a;
        if (!read_node(r, value, depth + 1, a))
            return false;
        symbol *k = gensym(reinterpret_cast<const char *>(key->data.scalar.value));
        if (dictionary_appendatom(d, k, &a) != QERR_NONE) {
            discard(a);
            r.why = "out of memory";
            return false;
        }
    }
    return true;
}

// The items are gathered first and handed over at once: an atom array
// grows to exact sizes, so appending them one by one copied the whole
// array for each item, and a long sequence (or one that aliases repeat)
// cost its length squared.
bool read_sequence(Reader &r, yaml_node_t *node, int depth, atomarray *list) {
    std::vector<atom> items;
    bool ok = true;
    for (yaml_node_item_t *i = node->data.sequence.items.start;
         ok && i < node->data.sequence.items.top; ++i) {
        yaml_node_t *item = yaml_document_get_node(r.doc, *i);
        atom a;
        ok = item && read_node(r, item, depth + 1, a);
        if (ok)
            items.push_back(a);
    }
    if (ok && !items.empty() &&
        atomarray_appendatoms(list, qlong(items.size()), items.data()) != QERR_NONE) {
        r.why = "out of memory";
        ok = false;
    }
    if (!ok)
        for (atom &a : items)
            discard(a);
    return ok;
}

bool read_node(Reader &r, yaml_node_t *node, int depth, atom &out) {
    if (depth > kDepthMax || ++r.visits > kVisitsMax) {
        r.why = depth > kDepthMax ? "nested too deeply" : "too many nodes";
        return false;
    }
    switch (node->type) {
    case YAML_SCALAR_NODE:
        out = read_scalar(node);
        return true;
    case YAML_MAPPING_NODE: {
        dictionary *d = dictionary_new();
        if (!d) {
            r.why = "out of memory";
            return false;
        }
        if (!read_mapping(r, node, depth, d)) {
            object_free(d);
            return false;
        }
        atom_setobj(&out, d);
        return true;
    }
    case YAML_SEQUENCE_NODE: {
        atomarray *list = atomarray_new(0, nullptr);
        if (!list) {
            r.why = "out of memory";
            return false;
        }
        atomarray_flags(list, ATOMARRAY_OWNS_OBJECTS);
        if (!read_sequence(r, node, depth, list)) {
            object_free(list);
            return false;
        }
        atom_setobj(&out, list);
        return true;
    }
    default:
        r.why = "an empty node";
        return false;
    }
}

// Writing: events straight to an emitter that appends to a string.
int append_output(void *data, unsigned char *bytes, size_t size) {
    static_cast<std::string *>(data)->append(reinterpret_cast<char *>(bytes), size);
    return 1;
}

struct Writer {
    yaml_emitter_t emitter;
    int depth = 0;
};

bool emit(Writer &w, yaml_event_t &event) { return yaml_emitter_emit(&w.emitter, &event) != 0; }

bool emit_scalar(Writer &w, const std::string &text, bool plain) {
    yaml_event_t event;
    yaml_scalar_event_initialize(&event, nullptr, nullptr,
                                 reinterpret_cast<yaml_char_t *>(const_cast<char *>(text.c_str())),
                                 int(text.size()), plain, !plain,
                                 plain ? YAML_PLAIN_SCALAR_STYLE : YAML_DOUBLE_QUOTED_SCALAR_STYLE);
    return emit(w, event);
}

bool emit_dictionary(Writer &w, dictionary *d);

bool emit_atom(Writer &w, const atom &a) {
    char number[64];
    switch (a.a_type) {
    case ATOM_LONG:
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(a.a_w.w_long));
        return emit_scalar(w, number, true);
    case ATOM_FLOAT:
        // Enough digits to read back the same number, and always a point
        // or exponent so it reads back as a float.
        std::snprintf(number, sizeof number, "%.17g",
                      std::isfinite(a.a_w.w_float) ? a.a_w.w_float : 0.0);
        if (!std::strpbrk(number, ".eE"))
            std::strcat(number, ".0");
        return emit_scalar(w, number, true);
    case ATOM_SYM:
        // Quoted, so that text which looks like a number stays text.
        return emit_scalar(w, a.a_w.w_sym ? a.a_w.w_sym->name : "", false);
    case ATOM_OBJ: {
        object *x = a.a_w.w_obj;
        if (x && object_classname_compare(x, gensym("dictionary")))
            return emit_dictionary(w, reinterpret_cast<dictionary *>(x));
        if (x && object_classname_compare(x, gensym("atomarray"))) {
            if (++w.depth > kDepthMax)
                return false;
            yaml_event_t event;
            yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1,
                                                 YAML_BLOCK_SEQUENCE_STYLE);
            if (!emit(w, event))
                return false;
            qlong count = 0;
            atom *items = nullptr;
            atomarray_getatoms(reinterpret_cast<atomarray *>(x), &count, &items);
            for (qlong i = 0; i < count; ++i)
                if (!emit_atom(w, items[i]))
                    return false;
            yaml_sequence_end_event_initialize(&event);
            --w.depth;
            return emit(w, event);
        }
        if (x && object_classname_compare(x, gensym("string"))) {
            const char *text = string_getptr(reinterpret_cast<stringobj *>(x));
            return emit_scalar(w, text ? text : "", false);
        }
        return emit_scalar(w, "", false);
    }
    default:
        return emit_scalar(w, "", false);
    }
}

bool emit_dictionary(Writer &w, dictionary *d) {
    if (++w.depth > kDepthMax)
        return false;
    yaml_event_t event;
    yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    if (!emit(w, event))
        return false;
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    bool ok = true;
    for (qlong i = 0; ok && i < count; ++i) {
        ok = emit_scalar(w, keys[i]->name, false);
        atom value{};
        if (ok && dictionary_getatom(d, keys[i], &value) == QERR_NONE)
            ok = emit_atom(w, value); // an atom array among them
        else if (ok)
            ok = emit_scalar(w, "", false);
    }
    if (keys)
        dictionary_freekeys(d, count, keys);
    if (!ok)
        return false;
    yaml_mapping_end_event_initialize(&event);
    --w.depth;
    return emit(w, event);
}

} // namespace

dictionary *yaml_readdictionary(const char *text, size_t length, std::string &why) {
    yaml_parser_t parser;
    if (!text || !yaml_parser_initialize(&parser)) {
        why = "no parser";
        return nullptr;
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(text), length);
    yaml_document_t doc;
    if (!yaml_parser_load(&parser, &doc)) {
        why = parser.problem ? parser.problem : "not YAML";
        char where[64];
        std::snprintf(where, sizeof where, " (line %zu)", parser.problem_mark.line + 1);
        why += where;
        yaml_parser_delete(&parser);
        return nullptr;
    }
    yaml_parser_delete(&parser);
    Reader r;
    r.doc = &doc;
    yaml_node_t *root = yaml_document_get_root_node(&doc);
    dictionary *d = nullptr;
    atom a;
    if (!root || root->type != YAML_MAPPING_NODE)
        why = "the document is no mapping";
    else if (std::memchr(text, '*', length) && VisitCount(&doc).of(root, 0) > kVisitsMax)
        why = "too many nodes";
    else if (read_node(r, root, 0, a))
        d = reinterpret_cast<dictionary *>(a.a_w.w_obj);
    else
        why = r.why;
    yaml_document_delete(&doc);
    return d;
}

bool yaml_writedictionary(dictionary *d, std::string &text, std::string &why) {
    Writer w;
    if (!d || !yaml_emitter_initialize(&w.emitter)) {
        why = "no emitter";
        return false;
    }
    text.clear();
    yaml_emitter_set_output(&w.emitter, append_output, &text);
    yaml_emitter_set_unicode(&w.emitter, 1);
    yaml_event_t event;
    bool ok = (yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING), emit(w, event)) &&
              (yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1),
               emit(w, event)) &&
              emit_dictionary(w, d) &&
              (yaml_document_end_event_initialize(&event, 1), emit(w, event)) &&
              (yaml_stream_end_event_initialize(&event), emit(w, event)) &&
              yaml_emitter_flush(&w.emitter);
    if (!ok)
        why = w.emitter.problem ? w.emitter.problem : "nested too deeply";
    yaml_emitter_delete(&w.emitter);
    return ok;
}

} // namespace qor
