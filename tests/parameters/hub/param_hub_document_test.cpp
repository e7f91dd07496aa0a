// HubDocument: the "parameters" section of real documents and files: names,
// orders and overrides written from the records and back on reopening,
// each saved entry taken once, "#" arguments put in place by the
// patcher's load arguments, a stale record's name kept by the object that
// replaces it inside "Paste Replace", and the initial values put back.
#include "parameters/objects/object_parameter_fixture.h"

#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/hub/patcher_parameters.h"
#include "parameters/record/param_object.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_document.h"
#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "patcher/patchers/patchers_hooks.h"
#include "support/temp_folder.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/path.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <map>
#include <string>

namespace qor::test::objparam {
namespace {

// From the box to the object in it, and from there to its record. A null box gives null, so a box
// that was not found fails the caller's assertion instead of crashing.
param_object *record_of_box(object *box) {
    return box ? param_object_from_owner(jbox_get_object(box)) : nullptr;
}

// Helpers to build dials with saved names, to open a patcher from a dictionary or from text, and
// to reach into the dictionary a patcher was saved to.
class HubDocument : public ObjectParameterTest {
protected:
    // The name and order are given as saved settings, so the dial meets them while it is being
    // made and not as later changes.
    object *named_dial(object *patcher, const char *longname, qlong order) {
        dictionary *settings = dictionary_new();
        dictionary_appendsym(settings, S("parameter_longname"), S(longname));
        dictionary_appendlong(settings, S("parameter_order"), order);
        return dial(patcher, with_saved(settings));
    }
    // Text that cannot be parsed gives null. The document is freed before returning, so the
    // patcher has to stand without it.
    object *reopen_json(const char *text) {
        dictionary *document = dictionary_fromjson(text);
        object *made = document ? reopen(document) : nullptr;
        if (document)
            object_free(document);
        return made;
    }
    // The document goes in as the single argument, wrapped in an object atom. The caller still
    // owns it and frees it afterwards.
    object *reopen(dictionary *document) {
        atom a;
        atom_setobj(&a, document);
        return patcher(1, &a);
    }
    // Takes null and gives null for a missing key, so lookups can be chained. What it returns
    // still belongs to d and must not be freed.
    static dictionary *sub(dictionary *d, const char *key) {
        object *found = nullptr;
        if (!d || dictionary_getdictionary(d, S(key), &found) != QERR_NONE)
            return nullptr;
        return reinterpret_cast<dictionary *>(found);
    }
    // The patcher's contents may sit under a "patcher" key or be the document itself; both forms
    // are accepted.
    static dictionary *section_of(dictionary *document) {
        dictionary *patcher = sub(document, "patcher");
        return sub(patcher ? patcher : document, "parameters");
    }
};

TEST_F(HubDocument, NamesOrdersAndOverridesComeBackAndEachEntryIsTakenOnce) {
    object *gain = named_dial(p, "Gain", 4);
    object *pan = named_dial(p, "Pan", 1);
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(pan, nullptr);
    param_object *g = record_of_box(gain);
    ASSERT_NE(g, nullptr);
    // Put into the record by hand, as is the short name below, so that the save has more to write
    // than the dial was made with.
    g->overrides = dictionary_new();
    dictionary_appendfloat(g->overrides, S("parameter_mmax"), 50.0);
    g->shortname = S("Gn");
    g->dirty = 1;
    // Ids and path are noted now because they are how the same boxes and entries are found again
    // in the saved section and the reopened patcher.
    symbol *gain_id = jbox_get_id(gain), *pan_id = jbox_get_id(pan);
    symbol *gain_path = object_attr_getsym(object_attr_get(gain, S("valueof")), S("parameter_path"));

    dictionary *document = dictionary_new();
    jpatcher_appendtodictionary(p, document);
    dictionary *section = section_of(document);
    ASSERT_NE(section, nullptr);
    qlong n = 0;
    // Points into the section, so it is read before the document is freed.
    atom *entry = nullptr;
    ASSERT_EQ(dictionary_getatoms(section, gain_path, &n, &entry), QERR_NONE);
    // An entry is the long name, the short name and the order, filed under the path of the object.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_getsym(entry), S("Gain"));
    EXPECT_EQ(atom_getsym(entry + 1), S("Gn"));
    EXPECT_EQ(atom_getlong(entry + 2), 4);
    EXPECT_TRUE(dictionary_hasentry(section, S("parameter_overrides")));
    // Whether the record has an index depends on whether the hub has gathered it, so the expected
    // value follows the index: 0 with one, still 1 without.
    EXPECT_EQ(g->dirty, g->index >= 0 ? 0 : 1) << "an indexed record is clean once saved";

    // The document is freed straight after reopening, so everything checked below comes from what
    // the new patcher kept for itself.
    object *again = reopen(document);
    object_free(document);
    ASSERT_NE(again, nullptr);
    param_object *g2 = record_of_box(jpatcher_getboxfromid(again, gain_id));
    param_object *p2 = record_of_box(jpatcher_getboxfromid(again, pan_id));
    ASSERT_NE(g2, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(g2->longname, S("Gain"));
    EXPECT_EQ(g2->shortname, S("Gn"));
    EXPECT_EQ(g2->order, 4);
    EXPECT_EQ(p2->order, 1);
    ASSERT_NE(g2->overrides, nullptr);
    // The override has to have taken effect on the record's range, not just be stored in its
    // dictionary.
    EXPECT_DOUBLE_EQ(g2->mmax, 50.0);

    // Every entry went to its object: a second object of that path gets
    // nothing.
    object *hub = parameter_get_hub_for_patcher(again, 0);
    ASSERT_NE(hub, nullptr);
    // Starts null, so it can be seen that a second request for the path hands out no overrides
    // either.
    dictionary *overrides = nullptr;
    EXPECT_EQ(object_method(hub, S("getcachedvalsforboxpath"), gain_path, &overrides), nullptr);
    EXPECT_EQ(overrides, nullptr);
    // The hub still has its saved dictionary, but the entries taken by the objects are gone from
    // it.
    dictionary *saved = qor::hub_record(hub)->saved;
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(dictionary_hasentry(saved, gain_path));
    EXPECT_FALSE(dictionary_hasentry(saved, S("parameter_overrides")));
}

// A dial three patchers deep and one at the top, in a document read from
// its text.
const char *kNested = R"({"patcher": {"boxes": [
    {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
             "saved_attribute_attributes": {"valueof": {"parameter_longname": "top"}}}},
    {"box": {"id": "obj-2", "qorclass": "newobj", "text": "p outer",
             "patcher": {"boxes": [
        {"box": {"id": "obj-3", "qorclass": "newobj", "text": "p inner",
                 "patcher": {"boxes": [
            {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
                     "saved_attribute_attributes": {"valueof": {"parameter_longname": "deep"}}}}
        ]}}}
    ]}}}
]}})";

// Every record of the patcher's hub by path: "long short order".
std::map<std::string, std::string> by_path(object *patcher) {
    // Keyed by path and not by name, so a name given to the wrong object shows up as a difference.
    std::map<std::string, std::string> out;
    object *hub = parameter_get_hub_for_patcher(patcher, 0);
    qlong n = 0;
    // The call allocates this array for the caller, who frees it below. The records in it are not
    // the caller's to free.
    object **records = nullptr;
    param_hub_getparamarray(hub, &n, &records);
    for (qlong i = 0; i < n; i++) {
        auto *r = reinterpret_cast<param_object *>(records[i]);
        object *valueof = param_object_valueof_attr(r);
        symbol *path = valueof ? object_attr_getsym(valueof, S("parameter_path")) : nullptr;
        // A record without a path is filed under "?", which none of the expected maps contains.
        out[path ? path->name : "?"] = std::string(r->longname->name) + " " + r->shortname->name +
                                       " " + std::to_string(r->order);
    }
    if (records)
        sysmem_freeptr(records);
    return out;
}

TEST_F(HubDocument, NestedSubpatchersAreWrittenByTheirWholePath) {
    object *loaded = reopen_json(kNested);
    ASSERT_NE(loaded, nullptr);
    dictionary *saved = dictionary_new();
    jpatcher_appendtodictionary(loaded, saved);
    dictionary *section = section_of(saved);
    ASSERT_NE(section, nullptr);
    // A path is the box ids from the outermost patcher inward, joined by "::". Both dials have the
    // id obj-1, but the inner one sits in obj-3 within obj-2, so their entries do not collide.
    for (const auto &[path, name] : {std::pair<const char *, const char *>{"obj-2::obj-3::obj-1",
                                                                           "deep"},
                                     {"obj-1", "top"}}) {
        qlong n = 0;
        atom *entry = nullptr;
        ASSERT_EQ(dictionary_getatoms(section, S(path), &n, &entry), QERR_NONE) << path;
        ASSERT_EQ(n, 3);
        EXPECT_EQ(atom_getsym(entry), S(name));
    }
    object_free(saved);
}

// The dictionary's JSON text, as a document file holds it.
std::string json_text(dictionary *d) {
    // Stays null if nothing is written; the result is then an empty string and there is nothing to
    // free.
    handle text = nullptr;
    std::string out;
    if (dictionary_serializeblob(d, &text) == QERR_NONE && text && *text)
        out = *text;
    if (text)
        sysmem_freehandle(text);
    return out;
}

// Opened from real files: the loader's load registers every record once
// its patchers and the boxes holding them are all made.
TEST_F(HubDocument, NestedSubpatchersKeepTheirNamesAndOrdersByPathInAFileOpenedAgain) {
    // The file formats are set up for this test and shut down again at its end, since fileload
    // needs them.
    fileformat_init();
    // Opened without a window: no view of the shared display is made.
    auto &view_new = patchers_hooks().view_new;
    // The hook is shared by the whole program, so the old one is kept and put back at the end for
    // the tests that follow.
    const auto saved_view_new = view_new;
    view_new = nullptr;
    TempFolder folder("qor_hub_documents");
    // The loader takes a folder as a number, which path_frompathname finds for the temporary
    // folder. The files are then named without their folder.
    int16_t path = 0;
    ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
    const std::string deep_path = "obj-2::obj-3::obj-1";

    // The section names them otherwise: the loading objects take it.
    dictionary *document = dictionary_fromjson(kNested);
    ASSERT_NE(document, nullptr);
    dictionary *section = dictionary_new();
    // These differ from the names in the objects' own saved attributes, "deep" and "top", so a
    // match proves that the section was the one followed.
    atom deep[3], top[3];
    atom_setsym(deep, S("Deep Cut")), atom_setsym(deep + 1, S("DC")), atom_setlong(deep + 2, 7);
    atom_setsym(top, S("Top")), atom_setsym(top + 1, S("T")), atom_setlong(top + 2, 1);
    dictionary_appendatoms(section, S(deep_path.c_str()), 3, deep);
    dictionary_appendatoms(section, S("obj-1"), 3, top);
    // From here the section belongs to the document and goes with it, so it is not freed on its
    // own.
    dictionary_appenddictionary(sub(document, "patcher"), S("parameters"), &section->d_ob);
    folder.put("nested.qorpat", json_text(document));
    object_free(document);

    object *first = fileload("nested.qorpat", path);
    ASSERT_NE(first, nullptr);
    const std::map<std::string, std::string> expected = {{deep_path, "Deep Cut DC 7"},
                                                         {"obj-1", "Top T 1"}};
    // Checked straight after the load without running the scheduler, so the records must have
    // registered by the time fileload returns.
    EXPECT_EQ(by_path(first), expected);

    // Saved and opened again, they come back as they are.
    dictionary *saved = dictionary_new();
    // The second file is written from the live records, so this round tests the writing as well as
    // the reading.
    jpatcher_appendtodictionary(first, saved);
    folder.put("again.qorpat", json_text(saved));
    object_free(saved);
    // The first patcher is gone before its copy is opened, so nothing can come from records still
    // alive.
    object_free(first);
    object *second = fileload("again.qorpat", path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(by_path(second), expected);
    object_free(second);
    view_new = saved_view_new;
    fileformat_shutdown();
    filekind_shutdown();
}

// The dial at the top and the dial two subpatchers down have the same
// box id; the section names both by path. Either may come first.
const char *kTopFirst = R"({"patcher": {"boxes": [
    {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
             "saved_attribute_attributes": {"valueof": {"parameter_longname": "top"}}}},
    {"box": {"id": "obj-2", "qorclass": "newobj", "text": "p outer",
             "patcher": {"boxes": [
        {"box": {"id": "obj-3", "qorclass": "newobj", "text": "p inner",
                 "patcher": {"boxes": [
            {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
                     "saved_attribute_attributes": {"valueof": {"parameter_longname": "deep"}}}}
        ]}}}
    ]}}}
], "parameters": {"obj-2::obj-3::obj-1": ["Deep Cut", "DC", 7], "obj-1": ["Top", "T", 1]}}})";
// The same patcher with the order of its boxes turned round: here the inner dial is made before
// the one at the top, and so has the first chance of wrongly taking the entry "obj-1".
const char *kSubpatcherFirst = R"({"patcher": {"boxes": [
    {"box": {"id": "obj-2", "qorclass": "newobj", "text": "p outer",
             "patcher": {"boxes": [
        {"box": {"id": "obj-3", "qorclass": "newobj", "text": "p inner",
                 "patcher": {"boxes": [
            {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
                     "saved_attribute_attributes": {"valueof": {"parameter_longname": "deep"}}}}
        ]}}}
    ]}}},
    {"box": {"id": "obj-1", "qorclass": "objparam_dial", "parameter_enable": 1,
             "saved_attribute_attributes": {"valueof": {"parameter_longname": "top"}}}}
], "parameters": {"obj-2::obj-3::obj-1": ["Deep Cut", "DC", 7], "obj-1": ["Top", "T", 1]}}})";

// Made from a document's dictionary outside the file loader (a patcher
// made by message, a paste), a record in a subpatcher registers once the
// boxes holding it stand in place, by its whole path: it never takes the
// entry of the object at the top whose box id it shares.
TEST_F(HubDocument, NestedSubpatchersKeepTheirNamesByPathInAPatcherMadeFromADictionary) {
    // Both documents must give the same result, whichever dial is made first.
    const std::map<std::string, std::string> expected = {{"obj-2::obj-3::obj-1", "Deep Cut DC 7"},
                                                         {"obj-1", "Top T 1"}};
    for (const char *text : {kTopFirst, kSubpatcherFirst}) {
        SCOPED_TRACE(text == kTopFirst ? "top first" : "subpatcher first");
        object *made = reopen_json(text);
        ASSERT_NE(made, nullptr);
        sched_dequeue(); // what waited for the build
        EXPECT_EQ(by_path(made), expected);
        object *hub = parameter_get_hub_for_patcher(made, 0);
        ASSERT_NE(hub, nullptr);
        // If nothing is left over there may be no saved dictionary at all, so null is accepted
        // too.
        dictionary *saved = qor::hub_record(hub)->saved;
        EXPECT_TRUE(!saved || !dictionary_hasentry(saved, S("obj-1"))) << "each entry taken";
    }
}

TEST_F(HubDocument, ASavedEntryAnswersOnceAsAnArrayAndASingleAtomToo) {
    // The hub is asked directly here, with no objects in the patcher to take the entries first.
    object *hub = parameter_get_hub_for_patcher(p, 1);
    dictionary *section = dictionary_new();
    atom three[3];
    atom_setsym(three, S("a")), atom_setsym(three + 1, S("b")), atom_setlong(three + 2, 2);
    dictionary_appendatoms(section, S("obj-1"), 3, three);
    // An entry of one bare atom, to be answered as an array of one.
    dictionary_appendsym(section, S("obj-2"), S("solo"));
    object_method(hub, S("restorefromdictionary"), section);
    // The section is freed before any question is asked, so the hub must have kept its own copy.
    object_free(section);
    for (const char *path : {"obj-1", "obj-2"}) {
        // The array that comes back is the caller's to free. The null in place of the last
        // argument means that no overrides are wanted.
        auto *first = static_cast<atomarray *>(
            object_method(hub, S("getcachedvalsforboxpath"), S(path), nullptr));
        ASSERT_NE(first, nullptr) << path;
        EXPECT_EQ(atomarray_getsize(first), std::string(path) == "obj-1" ? 3 : 1);
        object_free(first);
        EXPECT_EQ(object_method(hub, S("getcachedvalsforboxpath"), S(path), nullptr), nullptr)
            << "taken once";
    }
}

TEST_F(HubDocument, LoadArgumentsTakeThePlaceOfHashArgumentsInTheSection) {
    // The dial is first saved with an ordinary name, which gives a complete document and a real
    // path to file the "#" names under.
    object *level = named_dial(p, "plain", 0);
    ASSERT_NE(level, nullptr);
    symbol *id = jbox_get_id(level);
    symbol *path = object_attr_getsym(object_attr_get(level, S("valueof")), S("parameter_path"));
    dictionary *document = dictionary_new();
    jpatcher_appendtodictionary(p, document);
    dictionary *section = section_of(document);
    ASSERT_NE(section, nullptr);
    atom saved[3];
    atom_setsym(saved, S("#1_level")), atom_setsym(saved + 1, S("#1")), atom_setlong(saved + 2, 0);
    // Takes the place of the entry that the save wrote under this path.
    dictionary_appendatoms(section, path, 3, saved);
    // The load arguments as an abstraction keeps them: its own number,
    // then what its box gave it.
    atom args[2];
    // "#1" stands for the second atom, since the first is the abstraction's own number. So
    // "#1_level" becomes "v3_level" and "#1" becomes "v3".
    atom_setlong(args, 1000), atom_setsym(args + 1, S("v3"));
    // The arguments belong beside the boxes, in the patcher's own dictionary, whichever of the two
    // forms the document has.
    dictionary *inner = sub(document, "patcher");
    dictionary_appendatoms(inner ? inner : document, S("arguments"), 2, args);

    object *again = reopen(document);
    object_free(document);
    ASSERT_NE(again, nullptr);
    param_object *r = record_of_box(jpatcher_getboxfromid(again, id));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->longname->name, "v3_level");
    EXPECT_STREQ(r->shortname->name, "v3");
}

TEST_F(HubDocument, InsidePasteReplaceTheNewObjectKeepsTheStaleRecordsName) {
    object *old = named_dial(p, "Cutoff", 2);
    ASSERT_NE(old, nullptr);
    param_object *before = record_of_box(old);
    ASSERT_NE(before, nullptr);
    // Gather and swap put the record into the hub's table while it still lives, so that the hub
    // knows it when it is freed.
    object_method(parameter_get_hub_for_patcher(p, 1), S("gather"), qlong{0});
    object_method(parameter_get_hub_for_patcher(p, 1), S("swap"));
    // Read before the box is freed; the new dial is given the same id and so stands at the same
    // path.
    symbol *id = jbox_get_id(old);
    object *controller = jpatcher_get_controller(p);
    ASSERT_NE(controller, nullptr);
    // The transaction is known by its name and has to be open both when the old object goes and
    // when the new one registers.
    ASSERT_EQ(jpatchercontroller_begintransaction(controller, "Paste Replace"), 0);
    object_free(old);
    // No long name or order is given, so "Cutoff" and 2 can only come from the old record.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("id"), id);
    dictionary_appendlong(d, S("parameter_enable"), 1);
    object *now = dial(p, d);
    ASSERT_NE(now, nullptr);
    param_object *after = record_of_box(now);
    ASSERT_NE(after, nullptr);
    // Registration as the object's first load-bang runs it.
    param_object_loadfn(after);
    jpatchercontroller_endtransaction(controller);
    EXPECT_STREQ(after->longname->name, "Cutoff");
    EXPECT_EQ(after->order, 2);
}

TEST_F(HubDocument, BackToDefaultGivesEveryRecordWithAnInitialValueThatValue) {
    // The first dial has an initial value of 5 that is switched on; the second is made without
    // one.
    dictionary *settings = dictionary_new();
    dictionary_appendsym(settings, S("parameter_longname"), S("withinitial"));
    dictionary_appendlong(settings, S("parameter_initial_enable"), 1);
    dictionary_appendfloat(settings, S("parameter_initial"), 5.0);
    object *a = dial(p, with_saved(settings));
    object *b = named_dial(p, "without", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    object_method(parameter_get_hub_for_patcher(p, 1), S("gather"), qlong{0});
    object_method(parameter_get_hub_for_patcher(p, 1), S("swap"));
    // Both are moved away from where they started, to different numbers, so that each result can
    // be told from the other.
    object_attr_setfloat(object_attr_get(a, S("valueof")), S("parameter_qorval"), 40.0);
    object_attr_setfloat(object_attr_get(b, S("valueof")), S("parameter_qorval"), 41.0);
    // Sent to the patcher and not to the hub.
    object_method(p, S("backtodefault"), S(""));
    EXPECT_EQ(word(object_attr_get(a, S("valueof")), "parameter_qorval"), "5");
    // Without an initial value there is nothing to go back to, so the value set above stays.
    EXPECT_EQ(word(object_attr_get(b, S("valueof")), "parameter_qorval"), "41");
}

} // namespace
} // namespace qor::test::objparam
