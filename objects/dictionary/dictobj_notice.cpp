/*
** objects/dictionary/dictobj_notice.cpp
** The change notice every holder of a name hears, the list of all dict
** objects it walks, and the template check of a dictionary.
*/
#include "objects/dictionary/dictobj_record.h"

#include "qor/dictobj.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qor::dictobj {

namespace {

// A function-local static is built on first use, so the lock and the list below are ready even for
// a dict object made during static initialisation.
std::mutex &instances_lock() {
    static std::mutex m;
    return m;
}

std::vector<DictObject *> &instances() {
    static std::vector<DictObject *> all;
    return all;
}

} // namespace

// Tells by class symbol whether x is a dict or a dictwrap; null and objects of other classes give
// null. A non-null x must already be a valid object, since its class is read.
DictObject *as_dict_object(void *x) {
    static symbol *const dict = gensym("dict");
    static symbol *const wrap = gensym("dictwrap");
    if (!x)
        return nullptr;
    symbol *cls = object_classname(x);
    return cls == dict || cls == wrap ? static_cast<DictObject *>(x) : nullptr;
}

void instances_add(DictObject *x) {
    std::lock_guard<std::mutex> hold(instances_lock());
    instances().push_back(x);
}

void instances_remove(DictObject *x) {
    std::lock_guard<std::mutex> hold(instances_lock());
    auto &all = instances();
    all.erase(std::remove(all.begin(), all.end(), x), all.end());
}

// Returns a copy, so the lock is dropped before the caller notifies the matches. The mutex is not
// recursive: a handler that made or freed a dict object while it was held would block on itself.
std::vector<DictObject *> instances_named(symbol *name) {
    std::vector<DictObject *> found;
    std::lock_guard<std::mutex> hold(instances_lock());
    for (DictObject *x : instances())
        if (x->name == name)
            found.push_back(x);
    return found;
}

} // namespace qor::dictobj

using namespace qor::dictobj;

extern "C" {

qerr dictobj_modify(object *owner, dictionary *changed) {
    static symbol *const modified = gensym("modified");
    DictObject *x = as_dict_object(owner);
    dictionary *own = x ? x->dict : nullptr;
    if (!changed)
        changed = own;
    if (!changed)
        return QERR_BADARG;
    // For a change inside b of a::b, changed is b's dictionary and own is the root, so both send
    // the notice; when they are the same it goes out once.
    object_notify(changed, modified, nullptr);
    if (own && changed != own)
        object_notify(own, modified, nullptr);
    if (!x)
        return QERR_NONE;
    for (DictObject *other : instances_named(x->name)) {
        object_notify(other, modified, nullptr);
        void *patcher = nullptr;
        if (other->embed && object_obex_lookup(other, gensym("#P"), &patcher) == QERR_NONE &&
            patcher)
            jpatcher_set_dirty(static_cast<object *>(patcher), 1);
    }
    return QERR_NONE;
}

// Each template key must have a value in the candidate. Only first values are compared, by type
// and raw contents, so integer 1 does not match float 1.0. A template value of * or an unreadable
// one asks only that the key exists. Extra candidate keys are ignored.
qlong dictobj_validate(dictionary *templ, dictionary *candidate) {
    static symbol *const any = gensym("*");
    if (!templ || !candidate)
        return 0;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(templ, &count, &keys) != QERR_NONE)
        return 0;
    qlong valid = 1;
    for (qlong i = 0; i < count && valid; i++) {
        qlong want_n = 0, have_n = 0;
        atom *want = nullptr, *have = nullptr;
        if (dictionary_getatoms(candidate, keys[i], &have_n, &have) != QERR_NONE ||
            have_n < 1 || !have) {
            valid = 0;
            break;
        }
        if (dictionary_getatoms(templ, keys[i], &want_n, &want) != QERR_NONE ||
            want_n < 1 || !want)
            continue;
        if (want->a_type == ATOM_SYM && want->a_w.w_sym == any)
            continue;
        valid = want->a_type == have->a_type &&
                std::memcmp(&want->a_w, &have->a_w, sizeof want->a_w) == 0;
    }
    dictionary_freekeys(templ, count, keys);
    return valid;
}

} // extern "C"
