// Restoring a saved document whose box holds a subpatcher written inside
// the document: the file is read again, the box makes its subpatcher from
// the embedded dictionary, and the edits logged inside the subpatcher come
// back beside those of the top patcher, each undoing to the file's state.
#include "recovery_fixture.h"

#include "core/classes/class_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/scripting/patcher_scripting.h"

#include <map>
#include <string>

namespace qor::test {
namespace {

using Values = std::map<std::string, qlong>;

// A box that holds the subpatcher its box dictionary carries under
// "patcher", as a document writes one.
void *nested_new(symbol *, qlong argc, atom *argv);

// The static local runs its lambda on the first call only, and later calls return the same
// pointer, so the class is registered once. SetUp calls this before a document is read, because
// the document asks for the class by its text name, "recovery_test_nested", in the "box"
// namespace.
qorclass *nested_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("recovery_test_nested", M(nested_new), M(testbox_free),
                                sizeof(TestBox), nullptr, ATOM_GIMME, 0);
        // nested_new reads its first atom as the box's dictionary; this flag declares that form of
        // constructor.
        k->c_flags |= CLASS_FLAG_BOX | CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        class_addmethod(k, M(testbox_subpatcher), "subpatcher", ATOM_CANT, 0);
        jbox_initclass(k, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Builds the box first and the subpatcher second. Only a failed allocation returns null: a box
// without a usable "patcher" entry is still returned, with no subpatcher.
void *nested_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<TestBox *>(object_alloc(nested_class()));
    if (!x)
        return nullptr;
    // Set ahead of the early return below, so a box with nothing embedded holds a null sub
    // whatever the allocation left there.
    x->sub = nullptr;
    jbox_new(&x->b, 0, argc, argv);
    // The atom's type is tested before the cast; with no arguments, or a first one that is not an
    // object, d stays null and the box remains plain.
    auto *d = argc >= 1 && atom_gettype(argv) == ATOM_OBJ
                  ? reinterpret_cast<dictionary *>(atom_getobj(argv))
                  : nullptr;
    object *inner = nullptr;
    if (!d || dictionary_getdictionary(d, gensym("patcher"), &inner) != QERR_NONE || !inner)
        return x;
    // "#P" is bound to this box's patcher only while the subpatcher is made. b_patcher is read
    // after jbox_new has set the box up, and the old binding is put back even when creation fails,
    // so objects made later find what was there before.
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = x->b.b_patcher;
    atom document;
    atom_setobj(&document, inner);
    x->sub = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &document));
    pound_p->thing = loading;
    // Links the subpatcher back to its box; x->sub is the link in the other direction.
    if (x->sub)
        reinterpret_cast<jpatcher *>(x->sub)->box = &x->b.b_ob;
    return x;
}

// Gives the JSON of one comment box. y is a whole number and ".0" is appended, so
// comment("obj-21", 30) yields the rect [10.0,30.0,50.0,22.0]. The id goes in unescaped and must
// hold no quotes or backslashes.
std::string comment(const char *id, int y) {
    return std::string("{\"box\":{\"id\":\"") + id +
           "\",\"qorclass\":\"comment\",\"patching_rect\":[10.0," + std::to_string(y) +
           ".0,50.0,22.0]}}";
}

class NestedRestoreTest : public RecoveryTest {
protected:
    void SetUp() override {
        RecoveryTest::SetUp();
        nested_class();
    }
    // The saved document: "obj-2" beside "obj-1", whose subpatcher holds
    // "obj-21" and "obj-22".
    object *load_nested(const TempFolder &folder, const std::string &name) {
        // Has no outer "patcher" wrapper, because the text becomes the value of that key inside
        // the box of "obj-1".
        const std::string sub = "{\"fileversion\":1,\"rect\":[80.0,90.0,300.0,200.0],\"boxes\":[" +
                                comment("obj-21", 30) + "," + comment("obj-22", 60) +
                                "],\"lines\":[]}";
        const std::string text =
            "{\"patcher\":{\"fileversion\":1,\"rect\":[40.0,60.0,400.0,300.0],\"boxes\":["
            "{\"box\":{\"id\":\"obj-1\",\"qorclass\":\"recovery_test_nested\","
            "\"patching_rect\":[10.0,90.0,50.0,22.0],\"patcher\":" +
            sub + "}}," + comment("obj-2", 30) + "],\"lines\":[]}}";
        folder.put(name, text);
        int16_t path = 0;
        char file[PATH_CHARS_MAX];
        if (path_frompathname(folder.full(name).c_str(), &path, file) != QERR_NONE)
            return nullptr;
        object *p = keep(fileload(file, path));
        if (p)
            object_method(p, gensym("vis"));
        return p;
    }
    // A null patcher, a missing "obj-1" and a box without a subpatcher each give null, so tests
    // can assert on the result directly.
    static object *sub_of(object *p) {
        object *box = p ? jpatcher_getboxfromid(p, gensym("obj-1")) : nullptr;
        return box ? jpatcher_subpatcherfrombox_withindex(box, 0) : nullptr;
    }
    // The subpatcher's log outlives it too when the program is killed.
    static void keep_log(object *p) {
        // Does for the subpatcher what kill does for the top one: with path and name cleared, the
        // controller no longer points at its log file. It must run before kill, which frees the
        // controllers.
        jpatchercontroller *c = controller_record(controller_of(p));
        c->c_logpath = 0;
        c->c_logname[0] = 0;
    }
};

TEST_F(NestedRestoreTest, EditsInsideADocumentsSubpatcherComeBackAndUndoToTheFile) {
    TempFolder folder;
    object *p = load_nested(folder, "nested.qorpat");
    ASSERT_NE(p, nullptr);
    object *sub = sub_of(p);
    ASSERT_NE(sub, nullptr) << "the box made its subpatcher from the document";
    EXPECT_NE(jpatcher_getboxfromid(sub, gensym("obj-21")), nullptr);
    const std::string boxpath = jpatcher_get_boxpath(sub)->name;
    ASSERT_FALSE(boxpath.empty());

    // The values live in box_values(), not in the document, so the test sets them by hand to stand
    // for the file's state.
    const Values saved = {{"obj-2", 0}, {"obj-21", 0}, {"obj-22", 0}};
    box_values() = saved;
    edit_box(p, "obj-2", 5);
    edit_box(sub, "obj-21", 10);
    edit_box(sub, "obj-22", 20);
    edit_box(sub, "obj-21", 30);
    // Taken while p is alive, since the lookup goes through its registration. The result is a
    // clone and outlasts the patcher.
    dictionary *record = stored_record(p);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(dict_of(dict_of(record, "subpatchers"), boxpath.c_str()), nullptr)
        << "the subpatcher's log is on record under its box path";
    keep_log(sub);
    kill(p);
    ASSERT_EQ(editorlogs().size(), 2u) << "the killed session left both logs";
    // Without this reset the edited values would still be there, and the check after the restore
    // would pass with no replay.
    box_values() = saved;

    object *restored = keep(jpatcher_dorestorefromqorworkspace(record));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(box_values(), (Values{{"obj-2", 5}, {"obj-21", 30}, {"obj-22", 20}}));
    object *restored_sub = sub_of(restored);
    ASSERT_NE(restored_sub, nullptr);
    EXPECT_TRUE(jpatcher_getdirty(restored));

    // The subpatcher has three edits on its stack: obj-21 goes 30 to 10, obj-22 goes 20 to 0, then
    // obj-21 goes 10 to 0. The 5 of obj-2 stays, as it belongs to the top patcher's log.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(jpatchercontroller_undo(controller_of(restored_sub)), 0);
    EXPECT_EQ(box_values(), (Values{{"obj-2", 5}, {"obj-21", 0}, {"obj-22", 0}}))
        << "the subpatcher's own edits undo inside it";
    ASSERT_EQ(jpatchercontroller_undo(controller_of(restored)), 0);
    EXPECT_EQ(box_values(), saved);
}

TEST_F(NestedRestoreTest, ARecordForASubpatcherTheDocumentNoLongerHasRestoresTheRest) {
    TempFolder folder;
    object *p = load_nested(folder, "moved.qorpat");
    ASSERT_NE(p, nullptr);
    object *sub = sub_of(p);
    ASSERT_NE(sub, nullptr);
    box_values() = {{"obj-2", 0}, {"obj-21", 0}, {"obj-22", 0}};
    edit_box(p, "obj-2", 7);
    edit_box(sub, "obj-22", 8);
    dictionary *record = stored_record(p);
    ASSERT_NE(record, nullptr);
    keep_log(sub);
    kill(p);
    box_values() = {{"obj-2", 0}, {"obj-21", 0}, {"obj-22", 0}};

    // The file changed after the crash: the subpatcher's box is gone.
    folder.put("moved.qorpat",
               "{\"patcher\":{\"fileversion\":1,\"rect\":[40.0,60.0,400.0,300.0],\"boxes\":[" +
                   comment("obj-2", 30) + "],\"lines\":[]}}");
    // The record still carries a log for the subpatcher under a box path that the rewritten file
    // no longer has. The edit of obj-2 is replayed, while the 8 logged for obj-22 is not.
    object *restored = keep(jpatcher_dorestorefromqorworkspace(record));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(box_values(), (Values{{"obj-2", 7}, {"obj-21", 0}, {"obj-22", 0}}));
    EXPECT_EQ(sub_of(restored), nullptr);
}

} // namespace
} // namespace qor::test
