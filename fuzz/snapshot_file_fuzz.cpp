// Snapshot files from outside: the bytes read as a snapshot file's text,
// then every question a list asks of what was read (deep and shallow
// fits, payload, list, the whole dictionary, a writer made from it and
// built again); and the same bytes as the "snapshot" entry of an owner's
// document, which its list reads at set-up, restores, lists and writes
// back. Nothing may crash, hang, read past the data or leak; no file is
// written or deleted.
#include "fuzz/fuzz_json.h"
#include "core/classes/class_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"
#include "support/boot.h"

#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/snapshot.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void free_dict(dictionary *d) {
    if (d)
        object_free(d);
}

void read_snapshot_text(const uint8_t *data, size_t size) {
    // A heap block of exactly the input's size lets a memory checker catch a read one byte past
    // the end. Asking for at least 1 byte means null can only be a failed allocation, even for
    // empty input.
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (!bytes)
        std::abort();
    std::memcpy(bytes, data, size);
    object *reader = snapshotreader_from_text(bytes, qlong(size));
    // Freed before the reader is asked anything, so a reader that still pointed into the text
    // would be caught by the calls below.
    std::free(bytes);
    if (!reader)
        return;
    // One array serves both calls: a count of 2 offers "patcher" and "list", a count of 1 only
    // "patcher". The third call offers no types at all.
    symbol *types[] = {gensym("patcher"), gensym("list")};
    snapshotreader_fitstype(reader, 2, types, 1);
    snapshotreader_fitstype(reader, 1, types, 1);
    snapshotreader_fitstype(reader, 0, nullptr, 0);
    dictionary *d = nullptr;
    snapshotreader_getpayload(reader, &d);
    free_dict(d);
    snapshotreader_getlist(reader, &d);
    free_dict(d);
    snapshotreader_getfileid(reader);
    // The dictionary is this function's to free, and it outlives the writer made from it. The
    // built copy goes first, then the writer, then the dictionary.
    if (snapshotreader_getsnapshot(reader, &d) == 0) {
        snapshot_getembed(d);
        snapshot_getfileid(d);
        if (object *w = snapshotwriter_fromsnapshot(d)) {
            dictionary *again = nullptr;
            snapshotwriter_buildtodictionary(w, &again);
            free_dict(again);
            object_free(w);
        }
        free_dict(d);
    }
    object_free(reader);
}

// An owner whose payload is one number.
struct Owner {
    // Must stay the first member: the owner is allocated and messaged as a plain object through
    // this header.
    object ob;
    void *obex;
};
// Any non-null pointer serves as yes; the 1 is never followed.
void *owner_can(Owner *) { return reinterpret_cast<void *>(1); }
void *owner_name(Owner *) { return gensym("fuzz"); }
// Answers through its out-parameters with a new dictionary on each call and keeps no pointer to
// it, so nothing is shared between two snapshots.
void *owner_payload(Owner *, symbol **type, symbol **subtype, symbol **origin, dictionary **d) {
    *type = gensym("patcher");
    *subtype = gensym("Undefined");
    *origin = gensym("fuzz");
    *d = dictionary_new();
    dictionary_appendlong(*d, gensym("value"), 1);
    return nullptr;
}
// Ignores the payload, so restoring arbitrary content exercises the list's handling and leaves the
// owner unchanged.
void *owner_apply(Owner *, dictionary *) { return nullptr; }

// The static local builds the class on the first call and returns the same one afterwards, so a
// long run does not make a class per input.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("snapshot_fuzz_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        // Tells the class where the obex slot lies in Owner; the offset follows the struct if its
        // fields move.
        class_obexoffset_set(k, offsetof(Owner, obex));
        class_addmethod(k, qor::as_method(owner_can), "cansnapshot", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(owner_name), "snapshotname", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(owner_payload), "createsnapshotpayload", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(owner_apply), "applysnapshotpayload", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Wraps the parsed input as a saved document and drives a list through its life on a fresh owner:
// set-up, initial restore, menu-style messages, saving, freeing. Input that gives no dictionary
// ends here.
void read_document_entry(const uint8_t *data, size_t size) {
    dictionary *entry = qor::fuzz::json_input(data, size);
    if (!entry)
        return;
    dictionary *document = dictionary_new();
    // From here the entry goes with the document: it is not freed separately below.
    dictionary_appenddictionary(document, gensym("snapshot"), &entry->d_ob);
    dictionary_appendlong(document, gensym("autosave"), 1);
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    symbol *types[] = {gensym("patcher"), gensym("list")};
    object *list = snapshotlist_setup(&owner->ob, gensym("snapshotlist"), gensym("o"), 2, types,
                                      document, 0);
    // Released straight after set-up, so the later calls show whether the list still leans on the
    // document.
    object_free(document);
    if (list) {
        qor::SnapshotList *x = qor::snapshotlist_record(list);
        snapshotlist_initial_restore(list);
        // The count is read once and at most 8 snapshots are visited, which bounds the work per
        // input: a list of 20 is tried at indices 0 to 7.
        for (qlong i = 0, n = qor::snapshotlist_count(x); i < n && i < 8; i++) {
            // The index travels in a pointer-sized argument, while "restore" below takes it as an
            // atom. None of these three messages is among the methods owner_class adds.
            object_method(owner, gensym("getsnapshotname"), reinterpret_cast<void *>(i));
            object_method(owner, gensym("proposename"), reinterpret_cast<void *>(i));
            atom a;
            atom_setlong(&a, i);
            object_method_typed(owner, gensym("restore"), 1, &a, nullptr);
        }
        dictionary *again = dictionary_new();
        snapshotlist_appendtodictionary(list, again);
        object_free(again);
        // The list goes before the owner it was set up on.
        object_free(list);
    }
    object_free(owner);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    read_snapshot_text(data, size);
    read_document_entry(data, size);
    return 0;
}
