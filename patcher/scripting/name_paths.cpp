/*
** patcher/scripting/name_paths.cpp
** Resolving scripting names that reach into nested patchers: one name in
** one patcher (with the name.N instance rule of "poly~"), a name path
** split into components, and the walk that moves from patcher to patcher
** along it.
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/attr.h"
#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

using namespace qor;

namespace {

// Looks a name up in one patcher and, when it is a path, repeats that lookup component by
// component. Resolvers that take a name try it whole in the starting patcher before splitting it,
// then pass the null-terminated array to resolve_path, which carries the current patcher from step
// to step. Single steps go through lookup_dotted, shared by scripting names and box ids, and an
// instance patcher found there is preferred to the box's default subpatcher. Output pointers are
// optional and cleared first. A null box with a patcher reported is a real answer: the path named
// a patcher, not a box.
constexpr char separator = ':';

symbol *sym(const char *text) { return gensym(text); }

// Whether o has a method of the name: a lookup answers the always-false
// placeholder, never null, for one it lacks.
bool answers(object *o, const char *name) {
    method m = o ? object_getmethod(o, gensym(name)) : nullptr;
    return m && m != reinterpret_cast<method>(method_false);
}

// N of a trailing ".N" with N > 0 whose dot is not the first character;
// the dot's offset in *dot. A dot followed by anything else is passed
// over, so "a.b.3" splits at its last dot.
qlong dotted_instance(const char *text, size_t *dot) {
    size_t n = std::strlen(text);
    // Runs from the last character down to index 1, so a leading dot never counts and an empty
    // text skips the loop.
    for (size_t i = n; i-- > 1;) {
        if (text[i] != '.' || i + 1 >= n)
            continue;
        qlong value = 0;
        bool digits = true;
        // Digits stop being added once value has nine of them, so a long number cannot overflow:
        // "v.12345678901" gives 123456789. The remaining characters are still checked to be
        // digits.
        for (size_t k = i + 1; k < n && digits; k++) {
            if (text[k] < '0' || text[k] > '9')
                digits = false;
            else if (value < 100000000)
                value = value * 10 + (text[k] - '0');
        }
        // ".0" is refused because instances count from 1, and 0 is also the answer for "no
        // instance".
        if (digits && value > 0) {
            *dot = i;
            return value;
        }
    }
    return 0;
}

bool is_poly(object *o) { return o && object_classname(o) == sym("poly~"); }

// The instance patcher number n (1-based) of the box's "poly~", or null.
object *poly_instance(object *box, qlong n) {
    object *o = script_boxobject(box);
    if (!is_poly(o))
        return nullptr;
    // Names count instances from 1, object_subpatcher is given an index from 0: "v.3" asks for
    // index 2.
    qlong index = n - 1;
    return static_cast<object *>(object_subpatcher(o, &index, nullptr));
}

// The box found by lookup under text or under the part before ".N",
// with the instance patcher of a "poly~".
object *lookup_dotted(object *p, symbol *name, object *(*lookup)(object *, symbol *),
                      object **instance) {
    // The full text goes first, so a box really named "v.2" wins over instance 2 of a box named
    // "v".
    if (object *box = lookup(p, name))
        return box;
    size_t dot = 0;
    qlong n = dotted_instance(name->name, &dot);
    if (n <= 0 || dot > NAMEPATH_MAXDOTTED)
        return nullptr;
    object *box = lookup(p, sym(std::string(name->name, dot).c_str()));
    // The box is returned even when it holds no "poly~" or the instance is not there; *instance
    // then stays as the caller cleared it, and callers fall back to the box's own subpatcher.
    if (box && instance)
        if (object *inst = poly_instance(box, n))
            *instance = inst;
    return box;
}

object *varname_lookup(object *p, symbol *name) { return script_namedbox(p, name); }

// The parent, else the one a "poly~" that owns the patcher names.
object *parent_of(object *p) {
    if (object *parent = jpatcher_getparentpatcher(p))
        return parent;
    object *assoc = script_owner(p);
    // An owner of another class, or one without the method, ends the climb with null, which
    // resolve_path treats as a failed path.
    if (!is_poly(assoc) || !answers(assoc, "parentpatcher"))
        return nullptr;
    object *answer = nullptr;
    object_method(assoc, sym("parentpatcher"), &answer);
    return answer;
}

object *marked_patcher(symbol *marker) {
    auto *table =
        static_cast<hashtab *>(object_findregistered(sym("nobox"), sym("__pattr_marker_tab")));
    void *found = nullptr;
    if (!table || hashtab_lookup(table, marker, &found) != QERR_NONE)
        return nullptr;
    // The table holds untyped pointers, so the entry counts only if it proves to be a patcher.
    return patcher_record(static_cast<object *>(found)) ? static_cast<object *>(found) : nullptr;
}

bool box_namespace(object *p) {
    // A patcher with no class namespace, or an empty one, counts as a patcher of boxes just like
    // one marked "box".
    jpatcher *x = patcher_record(p);
    return x && (!x->classnamespace || !x->classnamespace->name[0] ||
                 x->classnamespace == sym("box"));
}

bool has_attribute(object *o, symbol *name) {
    return o && object_attr_get(o, name) != nullptr;
}

// The walk along components c from p; the instance patcher of the last
// component's box in *lastinstance.
object *resolve_path(object *p, symbol **c, symbol **attrname, object **patcher,
                     object **lastinstance) {
    if (attrname)
        *attrname = nullptr;
    if (patcher)
        *patcher = nullptr;
    if (lastinstance)
        *lastinstance = nullptr;
    if (!patcher_record(p) || !c || !c[0])
        return nullptr;
    object *current = p;
    size_t i = 0;
    // Handles all components but the last, which is looked up after the loop. For parent, osc the
    // loop runs once, moving current to the parent, and osc is then found there.
    for (; c[i] && c[i + 1]; i++) {
        if (c[i] == sym("parent")) {
            current = parent_of(current);
        } else if (i == 0 && c[i] == sym("global")) {
            // The marker is consumed together with "global", so global, mark, osc leaves i at 1
            // here and the loop's own step brings it to osc. "global" is special only as the first
            // component; later it is an ordinary box name.
            current = marked_patcher(c[++i]);
            // Nothing follows the marker, so the path names the patcher itself. Leaving here also
            // keeps i from stepping past the terminating null.
            if (current && !c[i + 1]) {
                if (patcher)
                    *patcher = current;
                return nullptr;
            }
        } else {
            object *instance = nullptr;
            object *box = jpatcher_getnamedbox_ex(current, c[i], &instance);
            object *next = instance ? instance : jpatcher_subpatcherfrombox_withindex(box, 0);
            // lfo::frequency: the last component names an attribute of a
            // box that holds no patcher of boxes.
            if (box && (!next || !box_namespace(next)) && c[i + 1] && !c[i + 2] &&
                has_attribute(script_boxobject(box), c[i + 1])) {
                if (attrname)
                    *attrname = c[i + 1];
                if (patcher)
                    *patcher = current;
                return box;
            }
            current = next;
        }
        if (!current)
            return nullptr;
    }
    // The last component is tried as a box name before any special meaning, so a box named
    // "parent" wins here, though not earlier in a path.
    object *instance = nullptr;
    object *box = jpatcher_getnamedbox_ex(current, c[i], &instance);
    if (box) {
        // For an instance such as "v.2" the patcher reported is the instance itself, not the one
        // that holds the box.
        if (patcher)
            *patcher = instance ? instance : current;
        if (lastinstance)
            *lastinstance = instance;
        return box;
    }
    if (c[i] == sym("parent") && patcher)
        *patcher = parent_of(current);
    return nullptr;
}

} // namespace

namespace qor {

object *script_boxobject(object *box) {
    PatchersHooks &h = patchers_hooks();
    // Without the hook, or when it answers null, the box stands for its own object; only a null
    // box gives null.
    object *o = box && h.box_object ? h.box_object(box) : box;
    return o ? o : box;
}

object *script_owner(object *p) {
    jpatcher *x = patcher_record(p);
    if (!x)
        return nullptr;
    object *assoc = nullptr;
    // The patcher's own "getassoc" answer is final, even when null; p_owner is read only if the
    // method is lacking.
    if (answers(p, "getassoc"))
        object_method(p, sym("getassoc"), &assoc);
    else
        assoc = x->p_owner;
    return assoc;
}

object *script_namedbox(object *p, symbol *name) {
    jpatcher *x = patcher_record(p);
    void *box = nullptr;
    if (!x || !name || !name->name[0] || !x->p_varnames ||
        hashtab_lookup(x->p_varnames, name, &box) != QERR_NONE)
        return nullptr;
    return static_cast<object *>(box);
}

} // namespace qor

extern "C" {

object *jpatcher_getnamedbox_ex(object *p, symbol *name, object **instance) {
    if (instance)
        *instance = nullptr;
    if (!patcher_record(p) || !name)
        return nullptr;
    return lookup_dotted(p, name, varname_lookup, instance);
}

object *jpatcher_getboxfromid_ex(object *p, symbol *id, object **instance) {
    if (instance)
        *instance = nullptr;
    if (!patcher_record(p) || !id || !id->name[0])
        return nullptr;
    return lookup_dotted(p, id, jpatcher_getboxfromid, instance);
}

qlong jpatcher_namepath_symarray_new(symbol *name, symbol ***components) {
    if (!components)
        return 0;
    *components = nullptr;
    if (!name || !name->name[0])
        return 0;
    std::vector<symbol *> parts;
    const char *s = name->name;
    // A leading separator makes the path start at a marker: "::mark::osc" becomes global, mark,
    // osc, the form resolve_path expects. The added component counts towards the limit.
    if (*s == separator)
        parts.push_back(sym("global"));
    while (*s) {
        // A run of separators counts as one, so "a::b" and "a:b" split alike, and a trailing run
        // adds no empty component.
        while (*s == separator)
            s++;
        const char *start = s;
        while (*s && *s != separator)
            s++;
        size_t length = size_t(s - start);
        if (length == 0)
            break;
        // Refuses the whole path; *components is still null, so there is nothing for the caller to
        // free.
        if (length > NAMEPATH_MAXCOMPONENT || parts.size() >= NAMEPATH_MAXCOMPONENTS)
            return 0;
        parts.push_back(sym(std::string(start, length).c_str()));
    }
    if (parts.empty())
        return 0;
    // One extra slot holds the null that the walks rely on to find the end, as they are not given
    // the count.
    auto *array =
        static_cast<symbol **>(sysmem_newptr(qlong((parts.size() + 1) * sizeof(symbol *))));
    if (!array)
        return 0;
    for (size_t i = 0; i < parts.size(); i++)
        array[i] = parts[i];
    array[parts.size()] = nullptr;
    *components = array;
    return qlong(parts.size());
}

object *jpatcher_subpatcherfrombox_withindex(object *box, qlong index) {
    object *o = box ? script_boxobject(box) : nullptr;
    if (!o)
        return nullptr;
    // A box that holds a patcher directly has just that one, so index is ignored.
    if (patcher_record(o))
        return o;
    auto *sub = static_cast<object *>(object_subpatcher(o, &index, nullptr));
    return patcher_record(sub) ? sub : nullptr;
}

object *jpatcher_resolvebox_symarray_ex(object *p, symbol **c, symbol **attrname,
                                        object **patcher) {
    return resolve_path(p, c, attrname, patcher, nullptr);
}


object *jpatcher_resolvebox_ex(object *p, symbol *name, symbol **attrname, object **patcher) {
    if (attrname)
        *attrname = nullptr;
    if (patcher)
        *patcher = nullptr;
    if (!patcher_record(p) || !name || !name->name[0])
        return nullptr;
    // Exact names only: "v.2" with no box of that name goes on as a one-component path, where the
    // dotted rule applies and the instance is reported as the patcher.
    if (object *box = script_namedbox(p, name)) {
        if (patcher)
            *patcher = p;
        return box;
    }
    symbol **c = nullptr;
    if (jpatcher_namepath_symarray_new(name, &c) == 0)
        return nullptr;
    object *box = jpatcher_resolvebox_symarray_ex(p, c, attrname, patcher);
    // The array holds only symbol pointers, so *attrname remains usable after it is freed.
    sysmem_freeptr(c);
    return box;
}

object *jpatcher_resolvebox(object *p, symbol *name, symbol **attrname) {
    return jpatcher_resolvebox_ex(p, name, attrname, nullptr);
}

object *jpatcher_resolveobj(object *p, symbol *name, symbol **attrname) {
    object *box = jpatcher_resolvebox(p, name, attrname);
    return box ? script_boxobject(box) : nullptr;
}

object *jpatcher_resolvepatcher(object *p, symbol *name) {
    if (!patcher_record(p) || !name || !name->name[0])
        return nullptr;
    object *instance = nullptr, *reported = nullptr;
    object *box = jpatcher_getnamedbox_ex(p, name, &instance);
    if (!box) {
        symbol **c = nullptr;
        if (jpatcher_namepath_symarray_new(name, &c) == 0)
            return nullptr;
        // For paths such as "parent" or "global::mark" no box comes back and reported carries the
        // answer.
        box = resolve_path(p, c, nullptr, &reported, &instance);
        sysmem_freeptr(c);
    }
    if (instance)
        return instance;
    // This must precede the use of reported, which for a found box may be the patcher around it. A
    // box without a subpatcher thus gives null, not its surroundings.
    if (box)
        return jpatcher_subpatcherfrombox_withindex(box, 0);
    return reported;
}

} // extern "C"
