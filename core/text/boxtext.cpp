/*
** core/text/boxtext.cpp
** From object-box text to a box-creation dictionary, and from such a
** dictionary to a new box in a patcher. Box text is quoted whole into the
** "@text" entry, so every quote and backslash in it is escaped; text too
** long for one symbol is refused with an error rather than cut.
*/
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr qlong kSprintfMax = 4096;
// The lexer and the symbol table keep at most this many characters of
// one quoted text.
constexpr qlong kBoxTextMax = ATOMTEXT_TOKEN_SIZE - 1;

struct BoxTextSymbols {
    symbol *newobject, *box;
};

const BoxTextSymbols &boxtext_syms() {
    static const BoxTextSymbols s = {gensym("newobject"), gensym("box")};
    return s;
}

std::string quoted_box_text(const char *text) {
    std::string out = "@qorclass newobj @text \"";
    out.reserve(out.size() + std::strlen(text) + 16);
    for (const char *p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    out += '"';
    return out;
}

// Sends the box dictionary under "box" of a wrapper, which takes it and
// is freed with it afterwards.
object *make_box(object *patcher, dictionary *box) {
    if (!box)
        return nullptr;
    dictionary *wrapper = dictionary_new();
    if (!wrapper || dictionary_appenddictionary(wrapper, boxtext_syms().box, &box->d_ob) != 0) {
        object_free(box);
        if (wrapper)
            object_free(wrapper);
        return nullptr;
    }
    object *made = newobject_fromdictionary(patcher, wrapper);
    object_free(wrapper);
    return made;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

dictionary *dictionary_fromboxtext(const char *text) {
    if (!text)
        text = "";
    return qor::edge(nullptr, [&]() -> dictionary * {
        if (std::strncmp(text, "newobj", 6) == 0)
            return dictionary_fromtext(("@qorclass " + std::string(text)).c_str());
        const qlong length = static_cast<qlong>(std::strlen(text));
        if (length > kBoxTextMax) {
            error("dictionary_fromboxtext: box text of %lld bytes is longer than %lld",
                  static_cast<long long>(length), static_cast<long long>(kBoxTextMax));
            return nullptr;
        }
        return dictionary_fromtext(quoted_box_text(text).c_str());
    });
}

object *newobject_fromdictionary(object *patcher, dictionary *d) {
    if (!patcher || !d)
        return nullptr;
    atom arg, result;
    atom_setobj(&arg, d);
    atom_setobj(&result, nullptr);
    if (object_method_typed(patcher, boxtext_syms().newobject, 1, &arg, &result) != QERR_NONE)
        return nullptr;
    return result.a_type == ATOM_OBJ ? result.a_w.w_obj : nullptr;
}

object *newobject_fromboxtext(object *patcher, const char *text) {
    return make_box(patcher, dictionary_fromboxtext(text));
}

object *newobject_sprintf(object *patcher, const char *fmt, ...) {
    char text[kSprintfMax];
    va_list args;
    va_start(args, fmt);
    int needed = fmt ? std::vsnprintf(text, sizeof text, fmt, args) : -1;
    va_end(args);
    if (needed < 0 || needed >= kSprintfMax) {
        error("newobject_sprintf: box text does not fit in %lld bytes",
              static_cast<long long>(kSprintfMax));
        return nullptr;
    }
    return make_box(patcher, dictionary_fromtext(text));
}

} // extern "C"
