/*
** parameters/hub/param_hub_save.cpp
** What the hub writes out: the document's "parameters" section, rebuilt
** from the records at each save and handed back one entry per loading
** object; the values dictionary a host preset and a snapshot carry, also
** as JSON text; the remotes' indices by box path; and the initial values
** put back on request.
**
** The "parameters" section of a patcher document:
**   <parameter_path>: [long name, short name, order]   one per record
**   "parameterbanks": the banks dictionary   the list's, else the one read
**   "parameter_overrides": {<parameter_path>: {...}}     when any
** The values dictionary:
**   <long name>: automation value (float)   one per index, in index order
**   "blob": the blob dictionary               when not empty
**   "fileref": the file-reference dictionary  when not empty
*/
#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"

#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/undo/undo_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/json.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <vector>

namespace qor::hub {
namespace {

symbol *S(const char *s) { return gensym(s); }
void *result(qlong r) { return reinterpret_cast<void *>(r); }

dictionary *sub_dictionary(dictionary *d, symbol *key) {
    object *sub = nullptr;
    if (!d || dictionary_getdictionary(d, key, &sub) != QERR_NONE || !sub)
        return nullptr;
    return reinterpret_cast<dictionary *>(sub);
}

symbol *path_of(param_object *r) {
    object *valueof = param_object_valueof_attr(r);
    return valueof ? object_attr_getsym(valueof, S("parameter_path")) : nullptr;
}

// The section: every record that has an owner with a "valueof", in the
// name table's order.
void *hub_appendtodictionary(param_hub *x, dictionary *patcher) {
    hashtab *table = names(x);
    if (!patcher || !table)
        return nullptr;
    qlong count = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(table, &count, &keys);
    if (count <= 0) {
        if (keys)
            sysmem_freeptr(keys);
        return nullptr;
    }
    dictionary *out = dictionary_new();
    dictionary *overrides = nullptr;
    for (qlong i = 0; out && i < count; i++) {
        void *value = nullptr;
        if (hashtab_lookup(table, keys[i], &value) != QERR_NONE || !value ||
            !param_object_is(static_cast<object *>(value)))
            continue;
        param_object *r = as_record(static_cast<object *>(value));
        if (!r->owner || !object_attr_get(r->owner, param_syms().valueof))
            continue;
        symbol *path = path_of(r);
        if (!path || !path->name[0])
            continue;
        atom entry[3];
        atom_setsym(entry, r->longname);
        atom_setsym(entry + 1, r->shortname);
        atom_setlong(entry + 2, r->order);
        dictionary_appendatoms(out, path, 3, entry);
        if (r->overrides) {
            if (!overrides)
                overrides = dictionary_new();
            if (dictionary *copy = overrides ? dictionary_clone(r->overrides) : nullptr)
                dictionary_appenddictionary(overrides, path, &copy->d_ob);
        }
        if (r->index >= 0 && r->dirty)
            object_attr_setchar(r, param_syms().parameter_dirty, 0);
    }
    if (keys)
        sysmem_freeptr(keys);
    if (!out) {
        if (overrides)
            object_free(overrides);
        return nullptr;
    }
    if (!x->plugdevice) {
        gather(x, 0);
        swap_data(x);
    }
    // A hub outside the host keeps no list: the document's banks go back
    // as they were read, so that editing a device here does not lose them.
    dictionary *banks = nullptr;
    if (param_banks_getbanks(&x->ob))
        banks = param_banks_todictionary(&x->ob);
    else if (dictionary *kept = sub_dictionary(x->saved, S("parameterbanks")))
        banks = dictionary_clone(kept);
    if (banks)
        dictionary_appenddictionary(out, S("parameterbanks"), &banks->d_ob);
    if (overrides)
        dictionary_appenddictionary(out, S("parameter_overrides"), &overrides->d_ob);
    dictionary_appenddictionary(patcher, S("parameters"), &out->d_ob);
    return nullptr;
}

void *hub_restorefromdictionary(param_hub *x, dictionary *parameters) {
    if (x->saved)
        object_free(x->saved);
    x->saved = parameters ? dictionary_clone(parameters) : nullptr;
    // A list made already takes the document's banks now; one made later
    // reads them from the kept section.
    if (dictionary *banks = sub_dictionary(parameters, S("parameterbanks")))
        if (x->banks)
            param_banks_fromdictionary(&x->ob, banks);
    return nullptr;
}

// Whether the owner's editing controller has a "Paste Replace" open.
bool inside_paste_replace(param_hub *x) {
    object *controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    undoable_command *open = controller ? jpatchercontroller_opencommand(controller) : nullptr;
    if (!open || !open->c_name)
        return false;
    auto label = controller_hooks().command_label;
    const char *named = label ? label(S("pastereplace")) : nullptr;
    return std::strcmp(open->c_name, named ? named : "Paste Replace") == 0 ||
           std::strcmp(open->c_name, "Paste Replace") == 0;
}

void hand_out(dictionary **out, dictionary *overrides) {
    if (*out)
        object_free(*out);
    *out = overrides ? dictionary_clone(overrides) : nullptr;
}

// A saved entry goes to the first object asking for its path.
atomarray *take_saved(param_hub *x, symbol *path, dictionary **overrides) {
    if (dictionary *all = overrides ? sub_dictionary(x->saved, S("parameter_overrides")) : nullptr)
        if (dictionary *mine = sub_dictionary(all, path)) {
            hand_out(overrides, mine);
            dictionary_deleteentry(all, path);
            if (dictionary_getentrycount(all) == 0)
                dictionary_deleteentry(x->saved, S("parameter_overrides"));
        }
    object *array = nullptr;
    if (dictionary_entryisatomarray(x->saved, path) &&
        dictionary_getatomarray(x->saved, path, &array) == QERR_NONE && array) {
        atomarray *copy = atomarray_clone(reinterpret_cast<atomarray *>(array));
        dictionary_deleteentry(x->saved, path);
        return copy;
    }
    atom one;
    if (dictionary_hasentry(x->saved, path) && !dictionary_entryisdictionary(x->saved, path) &&
        dictionary_getatom(x->saved, path, &one) == QERR_NONE && one.a_type != ATOM_OBJ) {
        atomarray *copy = atomarray_new(1, &one);
        dictionary_deleteentry(x->saved, path);
        return copy;
    }
    return nullptr;
}

// A stale record left where the box stands, while its replacement loads.
atomarray *take_stale(param_hub *x, symbol *path, dictionary **overrides) {
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        if (r->bogus < 2 || r->stale_boxpath != path)
            continue;
        std::vector<atom> answer(3);
        atom_setsym(&answer[0], r->longname);
        atom_setsym(&answer[1], r->shortname);
        atom_setlong(&answer[2], r->order);
        if (r->stale_value && r->stale_count > 0) {
            std::vector<atom> kept(size_t(r->stale_count));
            for (size_t i = 0; i < kept.size(); i++)
                parameter_atom_fix_objects(r->stale_value + i, &kept[i], 0);
            atomarray *values = atomarray_new(qlong(kept.size()), kept.data());
            if (values) {
                atomarray_flags(values, ATOMARRAY_OWNS_OBJECTS);
                answer.emplace_back();
                atom_setobj(&answer.back(), values);
            }
        }
        if (overrides && r->overrides)
            hand_out(overrides, r->overrides);
        atomarray *made = atomarray_new(qlong(answer.size()), answer.data());
        if (made)
            atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
        else if (answer.size() == 4)
            object_free(answer[3].a_w.w_obj);
        return made;
    }
    return nullptr;
}

void *hub_getcachedvalsforboxpath(param_hub *x, symbol *path, dictionary **overrides) {
    if (!path)
        return nullptr;
    if (x->saved)
        if (atomarray *saved = take_saved(x, path, overrides))
            return saved;
    if (!jpatcher_loading_eventcontext() && !inside_paste_replace(x))
        return nullptr;
    return take_stale(x, path, overrides);
}

// What a gather reads of the current list, as it was when a save last
// gathered. A host saves over and over; while nothing a gather reads has
// changed since, gathering again would give the same tables, and the
// save skips it. A plug device hears of every swap, stale records are
// pruned by a gather and remotes are re-read by it: with any of those
// the save always gathers.
struct SaveStamp {
    struct Row {
        param_object *r;
        symbol *longname;
        object *owner;
        qlong order;
        qlong index;
        int32_t type;
        int32_t bogus;
        char invisible;
    };
    param_hub_data *cur = nullptr;
    uint64_t list_edits = 0;
    std::vector<Row> rows;
};

SaveStamp::Row row_of(param_object *r) {
    return {r, r->longname, r->owner, r->order, r->index, r->type, r->bogus, r->invisible};
}

bool same_row(const SaveStamp::Row &a, const SaveStamp::Row &b) {
    return a.r == b.r && a.longname == b.longname && a.owner == b.owner && a.order == b.order &&
           a.index == b.index && a.type == b.type && a.bogus == b.bogus &&
           a.invisible == b.invisible;
}

bool has_remotes(param_hub *x) {
    void *found = nullptr;
    return x->patcher &&
           object_obex_lookup(x->patcher, S("_remote_hash"), &found) == QERR_NONE && found &&
           hashtab_getsize(static_cast<hashtab *>(found)) > 0;
}

bool gather_unchanged(param_hub *x) {
    auto *stamp = static_cast<SaveStamp *>(x->save_stamp);
    hashtab *table = names(x);
    if (!stamp || !table || x->plugdevice || !x->cur || x->cur != stamp->cur ||
        x->cur->count == -1 || x->list_edits != stamp->list_edits || !x->cur->list ||
        linklist_getsize(x->cur->list) != qlong(stamp->rows.size()) ||
        hashtab_getsize(table) != qlong(stamp->rows.size()) || has_remotes(x))
        return false;
    for (const SaveStamp::Row &row : stamp->rows) {
        void *named = nullptr;
        if (!same_row(row, row_of(row.r)) || row.bogus == 2 || row.bogus == 3 ||
            hashtab_lookup(table, row.longname, &named) != QERR_NONE || named != row.r)
            return false;
    }
    return true;
}

void stamp_gather(param_hub *x) {
    auto *stamp = static_cast<SaveStamp *>(x->save_stamp);
    if (!stamp)
        x->save_stamp = stamp = new SaveStamp;
    stamp->cur = x->cur;
    stamp->list_edits = x->list_edits;
    stamp->rows.clear();
    for (object *o : items_of(x->cur ? x->cur->list : nullptr))
        stamp->rows.push_back(row_of(as_record(o)));
}

qlong save_values(param_hub *x, dictionary *d) {
    if (!d)
        return -1;
    if (!gather_unchanged(x)) {
        gather(x, 0);
        swap_data(x);
        stamp_gather(x);
    }
    param_hub_data *cur = x->cur;
    for (qlong i = 0; cur && cur->indexed && i < cur->count; i++) {
        param_object *r = as_record(cur->indexed[i]);
        if (r)
            dictionary_appendfloat(d, r->longname, r->owner ? r->automation_value : 0.0);
    }
    dictionary *blob = blob_dictionary(x);
    if (blob && dictionary_getentrycount(blob) > 0)
        dictionary_appenddictionary(d, S("blob"), &blob->d_ob);
    else if (blob)
        object_free(blob);
    dictionary *filerefs = fileref_dictionary(x);
    if (filerefs && dictionary_getentrycount(filerefs) > 0)
        dictionary_appenddictionary(d, S("fileref"), &filerefs->d_ob);
    else if (filerefs)
        object_free(filerefs);
    return 0;
}

void *hub_saveparamstodictionary(param_hub *x, dictionary *d) { return result(save_values(x, d)); }

// The JSON forms hand the caller a text it owns; a pointer that already
// holds text is refused, so that nothing the caller owns is overwritten.
qlong to_json(param_hub *x, char **text, qlong (*fill)(param_hub *, dictionary *)) {
    if (!text || *text)
        return -1;
    dictionary *d = dictionary_new();
    object *writer = d ? jsonwriter_new() : nullptr;
    qlong r = -1;
    handle out = nullptr;
    if (writer && fill(x, d) == 0 && jsonwriter_writedictionary(writer, d) == QERR_NONE &&
        jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out) {
        const size_t n = std::strlen(*out);
        *text = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
        if (*text) {
            std::memcpy(*text, *out, n + 1);
            r = 0;
        }
    }
    if (writer)
        object_free(writer);
    if (d)
        object_free(d);
    return r;
}

void *hub_saveparamstojson(param_hub *x, char **text) { return result(to_json(x, text, save_values)); }

void *hub_getvaluedictionary(param_hub *x, dictionary *d) {
    if (!d)
        return result(-1);
    dictionary *values = dictionary_new();
    if (!values)
        return result(-1);
    const qlong r = save_values(x, values);
    if (r != 0) {
        object_free(values);
        return result(r);
    }
    dictionary_appenddictionary(d, S("parameter_values"), &values->d_ob);
    return result(0);
}

void *hub_setvaluedictionary(param_hub *x, dictionary *d) {
    dictionary *values = sub_dictionary(d, S("parameter_values"));
    if (!values)
        return result(-1);
    if (!x->cur || x->cur->count == -1 || param_hub_hasbogusparameters(&x->ob)) {
        gather(x, 0);
        swap_data(x);
    }
    return result(restore_values(x, values));
}

qlong save_remotes(param_hub *x, dictionary *d) {
    if (!d)
        return -1;
    for (qlong i = 0; x->cur && x->cur->remotes && i < x->cur->remote_count; i++) {
        object *remote = x->cur->remotes[i];
        object *box = nullptr;
        if (!remote || object_obex_lookup(remote, S("#B"), reinterpret_cast<void **>(&box)) !=
                           QERR_NONE ||
            !box)
            continue;
        if (symbol *path = jbox_get_boxpath(box))
            dictionary_appendlong(d, path, object_attr_getlong(remote, S("lastindex")));
    }
    return 0;
}

void *hub_saveremotestodictionary(param_hub *x, dictionary *d) {
    return result(save_remotes(x, d));
}
void *hub_saveremotestojson(param_hub *x, char **text) {
    return result(to_json(x, text, save_remotes));
}

void *hub_backtodefault(param_hub *x, symbol *) {
    const uint64_t serial = x->serial, edits = x->list_edits;
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        // An owner's setter may free the device or other records.
        if (!alive(x, serial))
            break;
        if (!still_listed(x, edits, o))
            continue;
        param_object *r = as_record(o);
        qlong argc = 0;
        atom *argv = nullptr;
        if (!r->owner || !r->initial_enable || !r->initial ||
            atomarray_getatoms(r->initial, &argc, &argv) != QERR_NONE || argc < 1)
            continue;
        object_attr_setvalueof(r, param_syms().parameter_qorval, argc, argv);
    }
    return nullptr;
}

} // namespace

void free_save_stamp(param_hub *x) {
    delete static_cast<SaveStamp *>(x->save_stamp);
    x->save_stamp = nullptr;
}

void add_saving_methods(qorclass *c) {
    const struct {
        method m;
        const char *name;
    } rows[] = {
        {as_method(hub_appendtodictionary), "appendtodictionary"},
        {as_method(hub_restorefromdictionary), "restorefromdictionary"},
        {as_method(hub_getcachedvalsforboxpath), "getcachedvalsforboxpath"},
        {as_method(hub_saveparamstodictionary), "saveparamstodictionary"},
        {as_method(hub_saveparamstojson), "saveparamstojson"},
        {as_method(hub_getvaluedictionary), "getvaluedictionary"},
        {as_method(hub_setvaluedictionary), "setvaluedictionary"},
        {as_method(hub_saveremotestodictionary), "saveremotestodictionary"},
        {as_method(hub_saveremotestojson), "saveremotestojson"},
        {as_method(hub_backtodefault), "backtodefault"},
    };
    for (const auto &row : rows)
        class_addmethod(c, row.m, row.name, ATOM_CANT, 0);
}

} // namespace qor::hub
