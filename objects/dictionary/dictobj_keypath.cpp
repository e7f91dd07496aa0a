/*
** objects/dictionary/dictobj_keypath.cpp
** Key paths: a::b[2]::c walked down from a dictionary to the one holding
** the last key. Every part but the last names a nested dictionary, or an
** element name[i] that holds one; the last part is the key, with an
** index cut off when the caller asks for one.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace qor::dictobj {

namespace {

// Longer paths are cut here, as stored documents expect.
constexpr size_t kPathMax = 2047;

symbol *dictionary_class() {
    static symbol *const s = gensym("dictionary");
    return s;
}

bool key_text(const atom *key, std::string &text) {
    switch (key ? key->a_type : ATOM_NONE) {
    case ATOM_SYM:
        text = key->a_w.w_sym->name;
        return true;
    case ATOM_LONG:
        text = std::to_string(static_cast<long long>(key->a_w.w_long));
        return true;
    case ATOM_OBJ:
        if (key->a_w.w_obj && object_classname(key->a_w.w_obj) == gensym("string")) {
            const char *s = string_getptr(reinterpret_cast<stringobj *>(key->a_w.w_obj));
            text = s ? s : "";
            return true;
        }
        return false;
    default:
        return false;
    }
}

dictionary *held_dictionary(dictionary *d, symbol *key) {
    object *o = nullptr;
    if (dictionary_getdictionary(d, key, &o) == QERR_NONE && o &&
        object_classname(o) == dictionary_class())
        return reinterpret_cast<dictionary *>(o);
    return nullptr;
}

// name[i] with i plain decimal digits: the dictionary element i holds,
// or null when the part has another form or the element is none.
bool split_indexed(std::string_view part, std::string &name, qlong &i) {
    if (part.size() < 4 || part.back() != ']')
        return false;
    const size_t open = part.rfind('[');
    if (open == std::string_view::npos || open == 0 || open + 2 >= part.size())
        return false;
    qlong value = 0;
    for (size_t k = open + 1; k + 1 < part.size(); k++) {
        if (part[k] < '0' || part[k] > '9' || value > (INT64_MAX - 9) / 10)
            return false;
        value = value * 10 + (part[k] - '0');
    }
    name.assign(part.substr(0, open));
    i = value;
    return true;
}

dictionary *indexed_dictionary(dictionary *d, const std::string &name, qlong i) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, gensym(name.c_str()), &count, &atoms) != QERR_NONE || i >= count ||
        !atoms)
        return nullptr;
    const atom &a = atoms[i];
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == dictionary_class())
        return reinterpret_cast<dictionary *>(a.a_w.w_obj);
    return nullptr;
}

void report_missing(object *owner, const std::string &part, bool silent) {
    if (!silent)
        object_error(owner, "no dictionary named %s, cannot access values", part.c_str());
}

// The last part's "[i]" as a C literal in any base; the key before it.
symbol *final_key(const std::string &part, qlong *index) {
    if (index && part.size() > 2 && part.back() == ']') {
        const size_t open = part.find('[');
        if (open != std::string::npos) {
            const std::string inside = part.substr(open + 1, part.size() - open - 2);
            *index = static_cast<qlong>(std::strtoll(inside.c_str(), nullptr, 0));
            return gensym(part.substr(0, open).c_str());
        }
    }
    return gensym(part.c_str());
}

} // namespace

qerr key_parse(object *owner, dictionary *d, const atom *key, bool create, dictionary **target,
               symbol **targetkey, qlong *index, bool silent) {
    std::string text;
    if (!d || !key_text(key, text))
        return QERR_GENERIC;
    dictionary *at = d;
    if (text.find("::") != std::string::npos) {
        if (text.size() > kPathMax)
            text.resize(kPathMax);
        size_t from = 0;
        for (size_t cut; (cut = text.find("::", from)) != std::string::npos; from = cut + 2) {
            const std::string part = text.substr(from, cut - from);
            symbol *s = gensym(part.c_str());
            if (dictionary *inner = held_dictionary(at, s)) {
                at = inner;
                continue;
            }
            std::string name;
            qlong i = 0;
            if (split_indexed(part, name, i)) {
                // A missing or non-dictionary element ends the path: going
                // on from here would write into the parent.
                dictionary *inner = indexed_dictionary(at, name, i);
                if (!inner) {
                    report_missing(owner, part, silent);
                    return QERR_GENERIC;
                }
                at = inner;
                continue;
            }
            if (!create) {
                report_missing(owner, part, silent);
                return QERR_GENERIC;
            }
            dictionary *made = dictionary_new();
            if (!made || dictionary_appenddictionary(at, s, &made->d_ob) != QERR_NONE) {
                if (made)
                    object_free(made);
                return QERR_GENERIC;
            }
            at = made;
        }
        text.erase(0, from);
    }
    *target = at;
    *targetkey = final_key(text, index);
    return QERR_NONE;
}

} // namespace qor::dictobj

extern "C" qerr dictobj_key_parse(object *owner, dictionary *d, const atom *key, qlong create,
                                  dictionary **target, symbol **targetkey, qlong *index) {
    if (!d || !key || !target || !targetkey)
        return QERR_GENERIC;
    return qor::dictobj::key_parse(owner, d, key, create != 0, target, targetkey, index, false);
}
