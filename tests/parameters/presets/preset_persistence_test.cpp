/*
** tests/parameters/presets/preset_persistence_test.cpp
** Slots kept beyond the box: "preset_data" in the box dictionary and back,
** preset files written and read, an old document's slot lines, and the
** link that hands slot work to a parameter storage box.
*/
#include "preset_fixture.h"

#include "support/golden_documents.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

#include "files/files_entries.h"
#include "files/paths/path_internal.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/path.h"
#include "qor/scheduler.h"

#include <functional>

namespace qor::test::presets {
namespace {

// "n: atoms" per slot dictionary of "preset_data", ids as saved.
std::string preset_data_text(dictionary *d) {
    object *array = nullptr;
    if (dictionary_getatomarray(d, gensym("preset_data"), &array) != QERR_NONE || !array)
        return dictionary_hasentry(d, gensym("preset_data")) ? "<not an array>" : "<none>";
    qlong count = 0;
    atom *entries = nullptr;
    atomarray_getatoms(reinterpret_cast<atomarray *>(array), &count, &entries);
    std::string text;
    for (qlong i = 0; i < count; i++) {
        auto *entry = reinterpret_cast<dictionary *>(atom_getobj(entries + i));
        qlong n = 0, size = 0;
        atom *data = nullptr;
        dictionary_getlong(entry, gensym("number"), &n);
        dictionary_getatoms(entry, gensym("data"), &size, &data);
        text += std::to_string(n) + ":";
        for (qlong k = 0; k < size; k++) {
            char word[64];
            if (data[k].a_type == ATOM_LONG)
                std::snprintf(word, sizeof word, " %lld", static_cast<long long>(data[k].a_w.w_long));
            else if (data[k].a_type == ATOM_SYM)
                std::snprintf(word, sizeof word, " %s", data[k].a_w.w_sym->name);
            else
                std::snprintf(word, sizeof word, " ?");
            text += word;
        }
        text += "\n";
    }
    return text;
}

class PresetPersistence : public PresetFixture {
protected:
    void SetUp() override {
        PresetFixture::SetUp();
        fileformat_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        path_setdefault(path, 0);
    }
    void TearDown() override {
        PresetFixture::TearDown();
        path_cleardefault();
        fileformat_shutdown();
    }

    dictionary *saved(object *box) {
        dictionary *d = dictionary_new();
        kept.push_back(d);
        object_method(box, gensym("appendtodictionary"), d);
        return d;
    }

    // Every box of the patcher remade in a new one from what it saved,
    // oldest first, as a document makes them.
    object *reload(object *from) {
        std::vector<object *> boxes;
        for (qlong i = 0; object *box = jpatcher_getnthobject(from, i); i++)
            boxes.push_back(box);
        object *to = patcher();
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
            dictionary *d = dictionary_new();
            object_method(*it, gensym("appendtodictionary"), d);
            object *made = make_box(to, d);
            EXPECT_NE(made, nullptr);
            if (made && object_classname(made) == gensym("preset_part"))
                reinterpret_cast<PartBox *>(made)->name = reinterpret_cast<PartBox *>(*it)->name;
        }
        return to;
    }

    static PresetBox *preset_of(object *patcher) {
        for (qlong i = 0; object *box = jpatcher_getnthobject(patcher, i); i++)
            if (object_classname(box) == gensym("preset"))
                return reinterpret_cast<PresetBox *>(box);
        return nullptr;
    }

    static void message(void *x, const char *selector, std::vector<atom> args) {
        object_method_typed(x, gensym(selector), qlong(args.size()), args.data(), nullptr);
    }
    static atom L(qlong n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    }
    static atom S(const std::string &s) {
        atom a;
        atom_setsym(&a, gensym(s.c_str()));
        return a;
    }

    TempFolder folder{"qor_preset"};
    int16_t path = 0;
    std::vector<dictionary *> kept;

    ~PresetPersistence() override {
        for (dictionary *d : kept)
            object_free(d);
    }
};

// Saving, loading and saving again gives the same "preset_data", before
// and after a recall; the reloaded slots recall into the new boxes.
TEST_F(PresetPersistence, SavedSlotsLoadAndSaveTheSame) {
    PresetBox *x = preset_in(p);
    part_in(p, "a", 1);
    part_in(p, "b", 2, Answer::Set);
    send(x, "store", 1);
    send(x, "store", 3);
    send(x, "store", 5);
    preset_slot_clear(preset_slot(x, 5));
    preset_slot(x, 5)->stored = 1; // stored, but with empty data: not written
    const std::string first = preset_data_text(saved(&x->b.b_ob));
    EXPECT_NE(first.find("1: 5 obj-"), std::string::npos) << first;
    EXPECT_EQ(first.find("5:"), std::string::npos) << first;

    object *again = reload(p);
    PresetBox *y = preset_of(again);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->reformatpending, 1);
    EXPECT_EQ(preset_data_text(saved(&y->b.b_ob)), first) << "before a recall";
    heard().clear();
    send(y, "int", 3);
    EXPECT_EQ(heard().size(), 2u);
    EXPECT_EQ(preset_data_text(saved(&y->b.b_ob)), first) << "after a recall";
}

// A box with no stored slot adds no key; a linked box saves only the
// storage name.
TEST_F(PresetPersistence, WhatABoxWithoutSlotsOrWithALinkSaves) {
    PresetBox *x = preset_in(p);
    EXPECT_EQ(preset_data_text(saved(&x->b.b_ob)), "<none>");
    send(x, "store", 1);
    x->storagename = gensym("keeper");
    dictionary *d = saved(&x->b.b_ob);
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(d, gensym("pattrstorage"), &name), QERR_NONE);
    EXPECT_EQ(name, gensym("keeper"));
    EXPECT_EQ(preset_data_text(d), "<none>");
    x->storagename = gensym("");
}

// Loaded slot numbers outside 1..2048 and entries without data are
// skipped; the list never grows for them.
TEST_F(PresetPersistence, OutOfRangeOrEmptyEntriesAreSkipped) {
    PresetBox *x = preset_in(p);
    struct Entry {
        qlong number;
        bool has_data;
    };
    const Entry entries[] = {{-3, true}, {0, true}, {2049, true}, {5000000000LL, true}, {2, false}, {4, true}};
    std::vector<atom> list;
    std::vector<dictionary *> made;
    for (const Entry &e : entries) {
        dictionary *d = dictionary_new();
        dictionary_appendlong(d, gensym("number"), e.number);
        if (e.has_data) {
            atom data[5] = {L(5), S("obj-999"), S("preset_part"), S("int"), L(1)};
            dictionary_appendatoms(d, gensym("data"), 5, data);
        }
        atom a;
        atom_setobj(&a, d);
        list.push_back(a);
        made.push_back(d);
    }
    object_attr_setvalueof(x, gensym("preset_data"), qlong(list.size()), list.data());
    for (dictionary *d : made)
        object_free(d);
    EXPECT_EQ(x->slots->size(), 4u);
    EXPECT_EQ(jpreset_getstate(x, 4), 2);
    EXPECT_EQ(jpreset_getstate(x, 2), 3);
    send(x, "int", 4); // its box id names no box: nothing is sent
    EXPECT_TRUE(heard().empty());
    EXPECT_EQ(x->current, 4);
}

// "write" with a slot writes that slot alone; "read" merges: slots in the
// file are replaced, the others keep their states.
TEST_F(PresetPersistence, WriteOneSlotAndReadMerges) {
    PresetBox *x = preset_in(p);
    PartBox *a = part_in(p, "a", 1);
    send(x, "store", 1);
    a->value = 2;
    send(x, "store", 2);
    message(x, "write", {L(2), S(folder.full("two.json"))});
    message(x, "write", {S(folder.full("all.json"))});
    ASSERT_FALSE(folder.text("two.json").empty());
    const std::string two = folder.text("two.json");
    EXPECT_NE(two.find("\"number\" : 2"), std::string::npos) << two;
    EXPECT_EQ(two.find("\"number\" : 1"), std::string::npos) << two;

    a->value = 3;
    send(x, "store", 1);
    send(x, "store", 2);
    a->value = 9;
    send(x, "store", 7);
    message(x, "read", {S("two.json")});
    heard().clear();
    for (qlong n : {1, 2, 7})
        send(x, "int", n);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a int 3", "a int 2", "a int 9"}));
}

// Files that cannot be read leave the slots alone with a console line
// under the box.
TEST_F(PresetPersistence, MissingAndNonJsonFilesAreRefused) {
    PresetBox *x = preset_in(p);
    part_in(p, "a", 1);
    send(x, "store", 1);
    folder.put("old.txt", "preset_data\n");
    PostCapture posts;
    message(x, "read", {S("nowhere.json")});
    EXPECT_TRUE(posts.contains("preset: file nowhere.json not found"));
    message(x, "name", {S("TEXT")});
    message(x, "read", {S("old.txt")});
    EXPECT_TRUE(posts.contains("importing old preset files not implemented"));
    EXPECT_EQ(jpreset_getstate(x, 1), 2);
    EXPECT_EQ(x->slots->size(), 1u);
}

// An old document's "vpreset" and "append" lines become slots of the
// preset box after them, converted when its load ends; records that are
// damaged or name slots out of range change nothing.
TEST_F(PresetPersistence, AnOldDocumentsSlotLinesAreConvertedAndRecalled) {
    GoldenDocuments documents;
    documents.start();
    folder.put("old_preset.txt", golden_bytes(source_path("tests/parameters/presets/golden/old_preset.txt")));
    PostCapture posts;
    object *doc = documents.load("old_preset.txt", path);
    ASSERT_NE(doc, nullptr);
    PresetBox *x = preset_of(doc);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(gensym("#X")->thing, nullptr) << "the carrier was taken and freed";
    EXPECT_TRUE(posts.contains("slot -4 out of range"));
    EXPECT_TRUE(posts.contains("slot 99999 out of range"));
    EXPECT_EQ(x->slots->size(), 4u);
    std::vector<PartBox *> at;
    for (qlong i = 0; i < 3; i++) {
        object *box = jpatcher_getnthobject(doc, i);
        at.push_back(box && object_classname(box) == gensym("preset_part") ? reinterpret_cast<PartBox *>(box) : nullptr);
    }
    for (qlong i = 0; i < 3; i++)
        if (at[size_t(i)])
            at[size_t(i)]->name = gensym(("at" + std::to_string(i)).c_str());
    auto expect_recall = [&](qlong n, std::vector<std::string> expected) {
        heard().clear();
        send(x, "int", n);
        EXPECT_EQ(heard(), expected) << "slot " << n;
    };
    auto note = [&](qlong position, const char *what) {
        PartBox *part = at[size_t(position)];
        return part ? std::string(part->name->name) + " " + what : std::string("<no part>");
    };
    std::vector<std::string> one;
    for (auto [pos, v] : {std::pair<qlong, const char *>{1, "int 5"}, {2, "int 6"}})
        if (at[size_t(pos)])
            one.push_back(note(pos, v));
    ASSERT_EQ(one.size(), 2u) << "both records name a part box";
    expect_recall(1, one);
    expect_recall(2, at[1] ? std::vector<std::string>{note(1, "int 7")} : std::vector<std::string>{});
    expect_recall(3, {});
    expect_recall(4, {});
    documents.stop();
}

// A parameter storage box named by "pattrstorage" takes every slot
// operation; its used slots show as stored; it is found again by name
// after it was deleted and made anew, and when it reports changes.
struct Storage {
    jbox b;
    std::vector<qlong> *used;
};

std::vector<qlong> &storage_used() {
    static std::vector<qlong> used;
    return used;
}

void storage_note(Storage *, symbol *s, qlong argc, atom *argv) {
    std::string text = std::string("storage ") + s->name;
    for (qlong i = 0; i < argc; i++)
        text += " " + (argv[i].a_type == ATOM_SYM ? std::string(argv[i].a_w.w_sym->name)
                                                  : std::to_string(atom_getlong(argv + i)));
    heard().push_back(text);
}

qlong storage_usedslotlist(Storage *, qlong *count, atom **list) {
    const auto &used = storage_used();
    *count = qlong(used.size());
    *list = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom) * (used.size() + 1))));
    for (size_t i = 0; i < used.size(); i++)
        atom_setlong(*list + i, used[i]);
    return 0;
}

symbol *storage_slotname(Storage *, qlong n) { return n == 12 ? gensym("chorus") : nullptr; }

void *storage_new(symbol *, qlong argc, atom *argv);

qorclass *storage_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("preset_test_storage", M(storage_new), M(jbox_free), sizeof(Storage), nullptr,
                                ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        for (const char *m : {"store", "int", "delete", "read", "write"})
            class_addmethod(k, M(storage_note), m, ATOM_GIMME, 0);
        class_addmethod(k, M(storage_usedslotlist), "usedslotlist", ATOM_CANT, 0);
        class_addmethod(k, M(storage_slotname), "slotname_get", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *storage_new(symbol *, qlong argc, atom *argv) {
    return box_from_dictionary(storage_class(), 0, argc, argv, nullptr);
}

object *storage_box(object *patcher, const char *name) {
    storage_class();
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("qorclass"), gensym("preset_test_storage"));
    dictionary_appendsym(d, gensym("varname"), gensym(name));
    return make_box(patcher, d);
}

TEST_F(PresetPersistence, ALinkedStorageBoxTakesTheSlotWork) {
    storage_used() = {2, 5};
    object *keeper = storage_box(p, "keeper");
    ASSERT_NE(keeper, nullptr);
    PresetBox *x = preset_in(p);
    object_attr_setsym(x, gensym("pattrstorage"), gensym("keeper"));
    EXPECT_EQ(x->storage, nullptr) << "the link waits for the main queue";
    sched_dequeue();
    ASSERT_EQ(x->storage, keeper);
    EXPECT_EQ(jpreset_getstate(x, 2), 2);
    EXPECT_EQ(jpreset_getstate(x, 5), 2);
    EXPECT_EQ(jpreset_getstate(x, 3), 3);
    heard().clear();
    send(x, "store", 3);
    send(x, "int", 5);
    send(x, "clear", 2);
    object_method(x, gensym("clearall"));
    message(x, "write", {S("elsewhere.json")});
    EXPECT_EQ(heard(), (std::vector<std::string>{"storage store 3", "storage int 5", "storage delete 2",
                                                  "storage delete", "storage write elsewhere.json"}));
    EXPECT_EQ(preset_storage_slotname(x, 12), gensym("chorus"));

    // Its used slots change: the box shows the new ones.
    storage_used() = {7};
    object_notify(keeper, gensym("slot_modified"), nullptr);
    EXPECT_EQ(jpreset_getstate(x, 7), 2);
    EXPECT_EQ(jpreset_getstate(x, 2), 3);

    // Deleted and made again under the name: found again at the next use.
    object_free(keeper);
    EXPECT_EQ(x->storage, nullptr);
    EXPECT_EQ(x->storagename, gensym("keeper"));
    object *retyped = storage_box(p, "keeper");
    heard().clear();
    send(x, "int", 7);
    EXPECT_EQ(x->storage, retyped);
    EXPECT_EQ(heard(), std::vector<std::string>{"storage int 7"});
}

} // namespace
} // namespace qor::test::presets
