/*
** core/symbols/symbol_utils.cpp
** Small services over symbols: dollar-symbol substitution, byte-order
** comparison and sorting, quote stripping and posting a symbol's text.
*/
#include "core/text/atom_text.h"
#include "core/posting/post_sink.h"
#include "core/symbols/symbol_table.h"

#include "qor/defer.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor {
namespace {

// The longest text getdollsym joins, terminator included.
constexpr size_t kDollarText = 1024;

// Reads both names unchecked, so symbolarray_sort turns null entries away before sorting with it.
bool text_before(const symbol *a, const symbol *b) { return std::strcmp(a->name, b->name) < 0; }

void emit_symbol(int kind, void *owner, symbol *s) {
    // The text is the line itself, never a format.
    post_text(kind, static_cast<object *>(owner), s && s->name ? s->name : "");
}

// Runs once the deferred call comes due, with the symbol post_sym queued; the short and the atom
// pointer only fill out the callback's signature.
void post_deferred(void *owner, symbol *s, short, atom *) { emit_symbol(POST_KIND_POST, owner, s); }
void error_deferred(void *owner, symbol *s, short, atom *) {
    emit_symbol(POST_KIND_ERROR, owner, s);
}

} // namespace
} // namespace qor

extern "C" {

symbol *getdollsym(symbol *s, qlong argc, atom *argv) {
    if (!s || !s->name || argc <= 0 || !argv)
        return nullptr;
    auto first = static_cast<unsigned char>(s->name[0]);
    // An empty name stops here as well, because its terminator is below '0', so name + 1 further
    // down stays inside the text.
    if (first < '0')
        return nullptr;
    // One character picks the atom, counting from zero: "1abc" with the atoms foo and bar gives d
    // = 1 and the text "barabc". Characters above '9' give 10 or more and need that many atoms.
    qlong d = first - '0';
    if (d >= argc)
        return nullptr;
    char text[qor::kDollarText];
    qor::atom_display(&argv[d], text, sizeof text);
    size_t used = std::strlen(text);
    // The joined text is cut at 1023 bytes to leave room for the terminator.
    std::snprintf(text + used, sizeof text - used, "%s", s->name + 1);
    return gensym(text);
}

qlong symbol_compare(symbol *a, symbol *b) {
    const char *ta = a && a->name ? a->name : "";
    const char *tb = b && b->name ? b->name : "";
    // Equal texts also give 1: the answer is whether a may stand before b, not a three-way order.
    return std::strcmp(ta, tb) <= 0 ? 1 : 0;
}

qerr symbolarray_sort(qlong count, symbol **array) {
    if (count <= 0)
        return 0;
    if (!array) {
        error("symbolarray_sort: no array");
        return QERR_GENERIC;
    }
    if (std::find(array, array + count, nullptr) != array + count) {
        error("symbolarray_sort: null symbol in array");
        return QERR_GENERIC;
    }
    std::stable_sort(array, array + count, qor::text_before);
    return 0;
}

symbol *symbol_stripquotes(symbol *s) {
    if (!s || !s->name)
        return s;
    size_t len = std::strlen(s->name);
    if (len == 0 || s->name[0] != '"' || s->name[len - 1] != '"')
        return s;
    // A lone quote both opens and closes: nothing lies between.
    size_t inner = len >= 2 ? len - 2 : 0;
    // For "abc" in its quotes len is 5, so 3 bytes from the second one are interned. If interning
    // fails, the caller gets the symbol back with its quotes.
    symbol *stripped = qor::symbol_intern(s->name + 1, inner);
    return stripped ? stripped : s;
}

void post_sym(void *x, symbol *s) {
    if (!s) {
        error("post_sym: no symbol");
        return;
    }
    defer_medium(x, qor::post_deferred, s, 0, nullptr);
}

void error_sym(void *x, symbol *s) {
    if (!s) {
        error("error_sym: no symbol");
        return;
    }
    defer_medium(x, qor::error_deferred, s, 0, nullptr);
}

void helpstring(void) {}

} // extern "C"
