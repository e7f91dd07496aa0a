/*
** patcher/document/document_paste.cpp
** Pasting a document's contents into a patcher that may already hold
** boxes: the boxes, then the lines between them. Boxes whose ids are
** taken get new ones, recorded in the patcher's rename table so that the
** pasted lines still join the right boxes. The document is bound to
** "#PD" meanwhile, for the boxes and the version queries.
*/
#include "patcher/document/patcher_document.h"

#include "patcher/controller/controller_hooks.h"
#include "patcher/document/document_internal.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patchers/patcher_internal.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patchers_hooks.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>
#include <utility>
#include <vector>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Pastes nest (a box may load a whole subpatcher); the lines that could
// not be made wait for the outermost one to end.
int g_depth = 0;
std::vector<std::pair<object *, std::string>> g_missing;

symbol *box_id(object *box) {
    PatchersHooks &h = patchers_hooks();
    return h.box_id ? h.box_id(box) : object_attr_getsym(box, sym("id"));
}

// The id a line's end names now: the box's new id when the paste had to
// rename it.
symbol *renamed(jpatcher *x, symbol *id) {
    symbol *now = nullptr;
    if (x->p_pasterename && dictionary_getsym(x->p_pasterename, id, &now) == QERR_NONE && now)
        return now;
    return id;
}

void paste_box(jpatcher *x, dictionary *element) {
    dictionary *d = element;
    object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("box"), &inner) == QERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    symbol *given = nullptr;
    dictionary_getsym(d, sym("id"), &given);
    atom arg, made;
    atom_setobj(&arg, element);
    atom_setobj(&made, nullptr);
    if (jpatcher_newobject(&x->p_ob, sym("newobject"), 1, &arg, &made) != QERR_NONE)
        return;
    auto *box = static_cast<object *>(atom_getobj(&made));
    symbol *now = box ? box_id(box) : nullptr;
    if (given && given->name[0] && now && now != given && x->p_pasterename) {
        dictionary_deleteentry(x->p_pasterename, given);
        dictionary_appendsym(x->p_pasterename, given, now);
    }
}

// "source" or "destination": the end's id after renaming, or null when
// the end is malformed.
symbol *end_id(dictionary *d, const char *key, atom **atoms) {
    qlong n = 0;
    if (dictionary_getatoms(d, sym(key), &n, atoms) != QERR_NONE || n < 2 ||
        (*atoms)[0].a_type != ATOM_SYM)
        return nullptr;
    return (*atoms)[0].a_w.w_sym;
}

// An outlet or inlet number: a number, not below 0. The line refuses
// others without a word, so the document names them here.
bool is_index(const atom *a) {
    return (a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT) && atom_getlong(a) >= 0;
}

void paste_line(jpatcher *x, dictionary *d) {
    atom *from = nullptr, *to = nullptr;
    symbol *a = end_id(d, "source", &from);
    symbol *b = end_id(d, "destination", &to);
    symbol *ra = a ? renamed(x, a) : nullptr;
    symbol *rb = b ? renamed(x, b) : nullptr;
    if (!ra || !rb || !jpatcher_getboxfromid(&x->p_ob, ra) ||
        !jpatcher_getboxfromid(&x->p_ob, rb) || !is_index(from + 1) || !is_index(to + 1)) {
        document_missingline(x, std::string(a ? a->name : "?") + " -> " + (b ? b->name : "?"));
        return;
    }
    dictionary *use = d;
    if (ra != a || rb != b) {
        if (!(use = dictionary_clone(d)))
            return;
        atom end[2];
        atom_setsym(end, ra);
        end[1] = from[1];
        dictionary_deleteentry(use, sym("source"));
        dictionary_appendatoms(use, sym("source"), 2, end);
        atom_setsym(end, rb);
        end[1] = to[1];
        dictionary_deleteentry(use, sym("destination"));
        dictionary_appendatoms(use, sym("destination"), 2, end);
    }
    atom args[2];
    atom_setobj(args, &x->p_ob);
    atom_setobj(args + 1, use);
    object_new_typed(sym("nobox"), sym("jpatchline"), 2, args);
    if (use != d)
        object_free(use);
}

// Only the patcher that holds the hub restores what the document keeps
// of its parameters; a subpatcher's copy belongs to the holder's.
// Puts the patcher's load arguments in place of "#" arguments in every
// value of a parameters section, nested dictionaries too (overrides and
// banks name parameters by the same long names).
void replace_arguments(dictionary *d, qlong argc, atom *argv, int depth) {
    qlong n = 0;
    symbol **keys = nullptr;
    if (depth > 32 || dictionary_getkeys_ordered(d, &n, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < n; i++) {
        object *sub = nullptr;
        if (dictionary_entryisdictionary(d, keys[i])) {
            if (dictionary_getdictionary(d, keys[i], &sub) == QERR_NONE && sub)
                replace_arguments(reinterpret_cast<dictionary *>(sub), argc, argv, depth + 1);
            continue;
        }
        qlong count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(d, keys[i], &count, &atoms) != QERR_NONE || !atoms)
            continue;
        // The dictionary's own atoms: a replaced symbol is a plain value.
        for (qlong j = 0; j < count; j++)
            if (atoms[j].a_type == ATOM_SYM)
                atom_replacearg(atoms + j, argc, argv, '#', 1, 0);
    }
    dictionary_freekeys(d, n, keys);
}

void restore_parameters(jpatcher *x, dictionary *d) {
    object *saved = nullptr;
    PatchersHooks &h = patchers_hooks();
    if (!h.parameter_hub || jpatcher_get_hubholder(&x->p_ob) != &x->p_ob ||
        dictionary_getdictionary(d, sym("parameters"), &saved) != QERR_NONE || !saved)
        return;
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(saved));
    qlong argc = 0;
    atom *argv = nullptr;
    if (copy && object_attr_get(&x->p_ob, sym("arguments")))
        object_attr_getvalueof(&x->p_ob, sym("arguments"), &argc, &argv);
    if (copy && argc > 0 && argv)
        replace_arguments(copy, argc, argv, 0);
    if (argv)
        sysmem_freeptr(argv);
    object *hub = copy ? h.parameter_hub(&x->p_ob, 1) : nullptr;
    if (hub)
        object_method(hub, sym("restorefromdictionary"), copy);
    if (copy)
        object_free(copy);
}

// A document loaded or pasted into a top-level patcher replaces its
// mapping table when it carries one.
void restore_mappings(jpatcher *x, dictionary *d) {
    auto mappings = controller_hooks().map_fromdictionary;
    if (mappings && !jpatcher_getparentpatcher(&x->p_ob) &&
        dictionary_hasentry(d, sym("parameter_map")))
        mappings(&x->p_ob, d, 0);
}

void report_missing() {
    std::vector<std::pair<object *, std::string>> missing;
    missing.swap(g_missing);
    for (size_t i = 0; i < missing.size(); i++) {
        object *p = missing[i].first;
        std::string ends = missing[i].second;
        size_t count = 1;
        // One line on the console per patcher, naming every line.
        for (size_t j = i + 1; j < missing.size();) {
            if (missing[j].first == p) {
                ends += ", " + missing[j].second;
                count++;
                missing.erase(missing.begin() + qlong(j));
            } else {
                j++;
            }
        }
        if (patcher_record(p))
            object_error(p, "%zu patch line%s not made, box not found: %s", count,
                         count == 1 ? "" : "s", ends.c_str());
    }
}

} // namespace

namespace qor {

void document_missingline(jpatcher *x, const std::string &ends) {
    g_missing.emplace_back(&x->p_ob, ends);
}

} // namespace qor

extern "C" {

void *jpatcher_pastefromdictionary(object *p, dictionary *document) {
    jpatcher *x = patcher_record(p);
    if (!x || !document)
        return nullptr;
    symbol *pound_pd = sym("#PD");
    object *previous = pound_pd->thing;
    bool context = x->vol > 0;
    if (context)
        eventcontext_begin(EVENTCONTEXT_PASTE, EVENTCONTEXT_VARIANT_NONE, p, p);
    bool made_table = !x->p_pasterename;
    if (made_table)
        x->p_pasterename = dictionary_new();
    dictionary *d = document;
    object *inner = nullptr;
    if (dictionary_getdictionary(d, sym("patcher"), &inner) == QERR_NONE && inner)
        d = reinterpret_cast<dictionary *>(inner);
    pound_pd->thing = &d->d_ob;
    if (!dictionary_hasentry(d, sym("appversion")))
        if (dictionary *fallback = jpatcher_fallback_version())
            dictionary_appenddictionary(d, sym("appversion"), &fallback->d_ob);
    g_depth++;
    restore_parameters(x, d);
    restore_mappings(x, d);
    for (dictionary *box : document_dictionaries(d, "boxes"))
        paste_box(x, box);
    // The writer lists lines newest first; making them from the end of
    // the array brings the line list back in the order it was saved.
    std::vector<dictionary *> lines = document_dictionaries(d, "lines");
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        dictionary *element = *it;
        object *line = nullptr;
        if (dictionary_getdictionary(element, sym("patchline"), &line) == QERR_NONE && line)
            paste_line(x, reinterpret_cast<dictionary *>(line));
    }
    if (auto groups = patchers_hooks().boxgroups_fromdictionary)
        groups(p, d);
    if (--g_depth == 0)
        report_missing();
    if (made_table && x->p_pasterename) {
        object_free(x->p_pasterename);
        x->p_pasterename = nullptr;
    }
    pound_pd->thing = previous;
    if (context)
        eventcontext_end();
    return nullptr;
}

} // extern "C"
