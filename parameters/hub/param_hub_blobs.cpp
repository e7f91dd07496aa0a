/*
** parameters/hub/param_hub_blobs.cpp
** The state a host does not automate: the blob (the stored values of
** Stored Only numbers, Blobs and Files, keyed by long name) as a
** dictionary or as serialised bytes, and the file references of the
** Files the blob leaves out. The bytes are the dictionary's own
** serialised form; they are opaque here.
*/
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <vector>

namespace qor::hub {
namespace {

void *result(qlong r) { return reinterpret_cast<void *>(r); }

// The atoms are copied under the record's region, so r->stored cannot be read halfway through a
// change made under it. The caller has to hand the objects in the result on or release them with
// free_atoms. A record with nothing stored gives an empty vector.
std::vector<atom> stored_atoms(param_object *r) {
    std::vector<atom> out;
    critical_enter(r->region);
    qlong argc = 0;
    atom *argv = nullptr;
    if (r->stored && atomarray_getatoms(r->stored, &argc, &argv) == QERR_NONE && argv) {
        out.resize(size_t(argc));
        for (size_t i = 0; i < out.size(); i++)
            parameter_atom_fix_objects(argv + i, &out[i], 0);
    }
    critical_exit(r->region);
    return out;
}

// The owner is asked for its present value, which becomes the record's stored one. Only the atom
// array itself is freed here, and argv starts null so that an owner giving nothing leaves nothing
// to free.
void refresh_stored(param_object *r) {
    qlong argc = 0;
    atom *argv = nullptr;
    object_getvalueof_ext(r->owner, &argc, &argv, r);
    param_object_parameter_setblobval(r, argc, argv);
    if (argv)
        sysmem_freeptr(argv);
}

// A blob value as a record keeps it: whole numbers for Int and Enum,
// rounded half away from zero as the host's single-precision value.
std::vector<atom> blob_value(param_object *r, qlong argc, const atom *argv) {
    std::vector<atom> out(argv, argv + argc);
    const bool whole = r->type == PARAM_TYPE_INT || r->type == PARAM_TYPE_ENUM;
    for (atom &a : out) {
        if (whole && a.a_type == ATOM_FLOAT) {
            // The cast to qlong cuts toward zero, so the half is added on the value's own side
            // first: 2.5 becomes 3.0 and then 3, -2.5 becomes -3.0 and then -3, 2.4 becomes 2.9
            // and then 2.
            const float f = static_cast<float>(a.a_w.w_float);
            atom_setlong(&a, static_cast<qlong>(f < 0 ? f - 0.5f : f + 0.5f));
        }
        parameter_atom_fix_objects(&a, &a, 0);
    }
    return out;
}

// For the paths on which neither a dictionary nor an atomarray took the objects over.
void free_atoms(std::vector<atom> &v) {
    for (atom &a : v)
        if (a.a_type == ATOM_OBJ && a.a_w.w_obj)
            object_free(a.a_w.w_obj);
    v.clear();
}

// The bytes handed out stay the hub's: the next call frees them, so a caller must not free them or
// keep the pointer past that. With nothing to give, the result is -1 with a null pointer and
// length 0.
void *hub_getblob(param_hub *x, void **bytes, qlong *length) {
    if (!bytes || !length)
        return result(-1);
    if (x->blob)
        sysmem_freeptr(x->blob);
    x->blob = nullptr;
    x->blob_size = 0;
    *bytes = nullptr;
    *length = 0;
    const char *from = nullptr;
    qlong size = 0;
    handle serialised = nullptr;
    // Inside a restore, values set by setblob wait in the restore table and the records still hold
    // their old ones, so the bytes last received are returned instead.
    if (x->restore && x->savedblob) {
        from = static_cast<const char *>(x->savedblob);
        size = x->savedblob_size;
    } else {
        dictionary *blob = blob_dictionary(x);
        if (blob && dictionary_getentrycount(blob) > 0 &&
            dictionary_serializeblob(blob, &serialised) == QERR_NONE && serialised && *serialised) {
            from = *serialised;
            // The terminating zero is not counted or copied, so the hub's buffer must be read by
            // its length.
            size = qlong(std::strlen(*serialised));
        }
        if (blob)
            object_free(blob);
    }
    if (from && size > 0 && (x->blob = sysmem_newptr(size)) != nullptr) {
        std::memcpy(x->blob, from, size_t(size));
        x->blob_size = size;
    }
    // `from` may point into this handle, so it can go only after the copy above.
    if (serialised)
        sysmem_freehandle(serialised);
    if (!x->blob)
        return result(-1);
    *bytes = x->blob;
    *length = x->blob_size;
    return result(0);
}

// The result is 0 even for empty input or bytes that do not deserialise; a caller cannot tell from
// it whether a value was taken.
void *hub_setblob(param_hub *x, const char *bytes, qlong length) {
    if (!bytes || length <= 0)
        return result(0);
    if (x->restore) {
        void *copy = sysmem_newptr(length);
        if (copy) {
            std::memcpy(copy, bytes, size_t(length));
            // The earlier copy is released only once the new one exists, so a failed allocation
            // keeps the old bytes and their size together.
            if (x->savedblob)
                sysmem_freeptr(x->savedblob);
            x->savedblob = copy;
            x->savedblob_size = length;
        }
    }
    // While this is set, param_hub_handle_blobchanged returns early, so values arriving from the
    // blob do not queue a blob_changed notice to the device.
    x->settingblob = 1;
    dictionary *d = dictionary_new();
    if (d && dictionary_deserializeblob(d, length, bytes) == QERR_NONE)
        setblob_dictionary(x, d);
    if (d)
        object_free(d);
    x->settingblob = 0;
    return result(0);
}

// Sends the hub's own blob back through setblob inside a restore. The bytes remain valid
// meanwhile, because setblob never touches x->blob.
void *hub_blobtest(param_hub *x, void *) {
    begin_restore(x);
    void *bytes = nullptr;
    qlong length = 0;
    if (hub_getblob(x, &bytes, &length) == result(0))
        hub_setblob(x, static_cast<const char *>(bytes), length);
    end_restore(x);
    return nullptr;
}

} // namespace

// Reading and setting the blob share this test, so a record left out of one is left out of the
// other. Both may call the owner, hence the check for it.
bool in_blob_set(param_object *r) {
    return r && r->owner && !r->bogus && param_object_keeps_atoms(r);
}

dictionary *blob_dictionary(param_hub *x) {
    dictionary *d = dictionary_new();
    for (object *o : items_of(d && x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        if (!in_blob_set(r))
            continue;
        // A value already stored is reused unless the record has noblobcache, which makes its
        // owner be asked on every call.
        if (!r->stored || r->noblobcache)
            refresh_stored(r);
        std::vector<atom> value = stored_atoms(r);
        // On success the copied objects belong to the dictionary; on failure they are still ours
        // to free.
        if (dictionary_appendatoms(d, r->longname, qlong(value.size()), value.data()) != QERR_NONE)
            free_atoms(value);
    }
    return d;
}

dictionary *fileref_dictionary(param_hub *x) {
    dictionary *d = dictionary_new();
    // The gathered File records, in list order.
    for (object *o : items_of(d && x->cur ? x->cur->fileref_list : nullptr)) {
        param_object *r = as_record(o);
        if (r->type == PARAM_TYPE_FILE && r->longname &&
            (r->invisible == 2 || param_object_inside_rira(r)))
            dictionary_appendsym(d, r->longname, r->fileref_path ? r->fileref_path : gensym(""));
    }
    return d;
}

// In a restore the values are only put in its table. Otherwise they are collected in a temporary
// table first and sent to the owners in a second pass, so no owner runs while the list is being
// walked. A record whose name the blob lacks keeps its value.
void setblob_dictionary(param_hub *x, dictionary *blob) {
    hashtab *temporary = x->restore ? nullptr : hashtab_new(0);
    hashtab *table = x->restore ? x->restore : temporary;
    if (!table || !blob)
        return;
    std::vector<param_object *> taken;
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        qlong argc = 0;
        atom *argv = nullptr;
        if (!in_blob_set(r) || !r->longname ||
            dictionary_getatoms(blob, r->longname, &argc, &argv) != QERR_NONE || argc < 1 ||
            !argv)
            continue;
        std::vector<atom> value = blob_value(r, argc, argv);
        atomarray *made = atomarray_new(qlong(value.size()), value.data());
        if (!made) {
            free_atoms(value);
            continue;
        }
        atomarray_flags(made, ATOMARRAY_OWNS_OBJECTS);
        hashtab_store(table, r->longname, made);
        taken.push_back(r);
    }
    if (!temporary)
        return;
    // Setting a value runs the owner's code, which may change the list or end the hub. Each record
    // is therefore checked against these before it is used, and the hub after each call, before x
    // is read again.
    const uint64_t serial = x->serial, edits = x->list_edits;
    for (param_object *r : taken) {
        if (!still_listed(x, edits, &r->ob))
            continue;
        void *stored = nullptr;
        qlong argc = 0;
        atom *argv = nullptr;
        if (hashtab_lookup(temporary, r->longname, &stored) == QERR_NONE && stored &&
            atomarray_getatoms(static_cast<atomarray *>(stored), &argc, &argv) == QERR_NONE)
            object_attr_setvalueof(r->owner, gensym("valueof"), argc, argv);
        if (!alive(x, serial))
            break;
    }
    object_free(temporary);
}

// Any File in the list with an entry takes its path; the narrower choice made in
// fileref_dictionary is not repeated here.
void setfileref_dictionary(param_hub *x, dictionary *filerefs) {
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        atom path;
        if (r->type == PARAM_TYPE_FILE && r->longname &&
            dictionary_getatom(filerefs, r->longname, &path) == QERR_NONE) {
            // The table owns what it keeps: a dictionary's copy, never the
            // dictionary's own object.
            parameter_atom_fix_objects(&path, &path, 0);
            restore_store(x, r->longname, 1, &path);
        }
    }
}

void add_blob_methods(qorclass *c) {
    class_addmethod(c, as_method(hub_getblob), "getblob", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_setblob), "setblob", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_blobtest), "blobtest", ATOM_CANT, 0);
}

} // namespace qor::hub
