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
#include <memory>
#include <new>
#include <vector>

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

dictionary *indexed_dictionary(dictionary *d, symbol *name, qlong i) {
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, name, &count, &atoms) != QERR_NONE || i >= count || !atoms)
        return nullptr;
    const atom &a = atoms[i];
    if (a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == dictionary_class())
        return reinterpret_cast<dictionary *>(a.a_w.w_obj);
    return nullptr;
}

void report_missing(object *owner, symbol *part, bool silent) {
    if (!silent)
        object_error(owner, "no dictionary named %s, cannot access values", part->name);
}

// A path split once: its steps as symbols, name[i] steps read, and the
// last part with and without a final index.
struct Step {
    symbol *part;
    symbol *name; // name[i]: the name, else null
    qlong i;
};

struct Path {
    symbol *key = nullptr; // what it was made from, when a symbol
    std::vector<Step> steps;
    symbol *last = nullptr;
    symbol *last_cut = nullptr; // before "[", when the last part ends with "[...]"
    qlong last_index = -1;
};

void split(std::string text, Path &path) {
    path.steps.clear();
    if (text.find("::") != std::string::npos) {
        if (text.size() > kPathMax)
            text.resize(kPathMax);
        size_t from = 0;
        for (size_t cut; (cut = text.find("::", from)) != std::string::npos; from = cut + 2) {
            const std::string part = text.substr(from, cut - from);
            Step step{gensym(part.c_str()), nullptr, 0};
            std::string name;
            if (split_indexed(part, name, step.i))
                step.name = gensym(name.c_str());
            path.steps.push_back(step);
        }
        text.erase(0, from);
    }
    path.last = gensym(text.c_str());
    path.last_cut = nullptr;
    path.last_index = -1;
    if (text.size() > 2 && text.back() == ']') {
        const size_t open = text.find('[');
        if (open != std::string::npos) {
            const std::string inside = text.substr(open + 1, text.size() - open - 2);
            path.last_index = static_cast<qlong>(std::strtoll(inside.c_str(), nullptr, 0));
            path.last_cut = gensym(text.substr(0, open).c_str());
        }
    }
}

struct KeptPaths {
    static constexpr size_t kKept = 16;
    Path paths[kKept];
    size_t next = 0;
};

// Patches ask the same few paths again and again ("get a::b::c" on every
// event): the last paths split on this thread are kept by their symbol,
// which is never freed.
const Path *path_for(const atom *key, const char *text, Path &scratch) {
    if (key->a_type != ATOM_SYM) {
        split(text, scratch);
        return &scratch;
    }
    // One pointer of thread storage: the library is also loaded with
    // dlopen, where the static thread storage left over is small.
    thread_local std::unique_ptr<KeptPaths> kept;
    if (!kept)
        kept.reset(new (std::nothrow) KeptPaths);
    if (!kept) {
        split(text, scratch);
        return &scratch;
    }
    symbol *s = key->a_w.w_sym;
    for (const Path &p : kept->paths)
        if (p.key == s)
            return &p;
    Path &slot = kept->paths[kept->next];
    kept->next = (kept->next + 1) % KeptPaths::kKept;
    split(text, slot);
    slot.key = s;
    return &slot;
}

} // namespace

qerr key_parse(object *owner, dictionary *d, const atom *key, bool create, dictionary **target,
               symbol **targetkey, qlong *index, bool silent) {
    // A symbol's path is split from its own text, and only when it is not
    // kept already.
    std::string text;
    if (!d || (key && key->a_type != ATOM_SYM && !key_text(key, text)) || !key)
        return QERR_GENERIC;
    Path scratch;
    const Path *path = path_for(key, key->a_type == ATOM_SYM ? key->a_w.w_sym->name : text.c_str(), scratch);
    dictionary *at = d;
    for (const Step &step : path->steps) {
        if (dictionary *inner = held_dictionary(at, step.part)) {
            at = inner;
            continue;
        }
        if (step.name) {
            // A missing or non-dictionary element ends the path: going on
            // from here would write into the parent.
            dictionary *inner = indexed_dictionary(at, step.name, step.i);
            if (!inner) {
                report_missing(owner, step.part, silent);
                return QERR_GENERIC;
            }
            at = inner;
            continue;
        }
        if (!create) {
            report_missing(owner, step.part, silent);
            return QERR_GENERIC;
        }
        dictionary *made = dictionary_new();
        if (!made || dictionary_appenddictionary(at, step.part, &made->d_ob) != QERR_NONE) {
            if (made)
                object_free(made);
            return QERR_GENERIC;
        }
        at = made;
    }
    *target = at;
    if (index && path->last_cut) {
        *index = path->last_index;
        *targetkey = path->last_cut;
    } else {
        *targetkey = path->last;
    }
    return QERR_NONE;
}

} // namespace qor::dictobj

extern "C" qerr dictobj_key_parse(object *owner, dictionary *d, const atom *key, qlong create,
                                  dictionary **target, symbol **targetkey, qlong *index) {
    if (!d || !key || !target || !targetkey)
        return QERR_GENERIC;
    return qor::dictobj::key_parse(owner, d, key, create != 0, target, targetkey, index, false);
}
