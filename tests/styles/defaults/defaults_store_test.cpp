// The object defaults store: definitions from files and classes, the
// store an object takes its default from, a changed default reaching the
// boxes still holding the old one (alone or gathered in a transaction),
// the saved file and skins, and default lists kept per patcher.
#include "tests/patcher/patcher_fixture.h"

#include "files/preferences/preferences_internal.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "styles/defaults/defaults_store.h"
#include "styles/styles_entries.h"
#include "support/defaults_sample_store.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "windows/dialogs/dialog_modal.h"

#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defaults.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// A box with one single and one array default. The jbox has to stay the first member, because the
// same pointer is used both as the box and as the object.
struct TintBox {
    jbox b;
    qlong tint; // a named default
    double rgb[3];
};

qorclass *tintbox() {
    // Registers the class once per run. The label and default properties are attached before
    // class_buildprototype, so that they are there when the prototype is made; the store then
    // knows them as the class name, an underscore and the attribute name, such as
    // defaults_test_tint_tint.
    static qorclass *c = [] {
        qorclass *k = class_new("defaults_test_tint", nullptr, M(jbox_free), sizeof(TintBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("tint"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(TintBox, tint)));
        class_attr_addattr_parse(k, gensym("tint"), gensym("label"), gensym("symbol"), 0, "Tint");
        // Defaults are given as text and parsed by type: "3" becomes one integer here, "1. 0. 0."
        // becomes three floats for rgb.
        class_attr_addattr_parse(k, gensym("tint"), gensym("defaultname"), gensym("long"), 0, "3");
        class_addattr(k, attr_offset_array_new(gensym("rgb"), gensym("float64"), 3, 0, nullptr,
                                               nullptr, 0, offsetof(TintBox, rgb)));
        class_attr_addattr_parse(k, gensym("rgb"), gensym("label"), gensym("symbol"), 0, "Hue");
        class_attr_addattr_parse(k, gensym("rgb"), gensym("defaultname"), gensym("float64"), 0,
                                 "1. 0. 0.");
        class_register(gensym("box"), k);
        class_buildprototype(k);
        return k;
    }();
    return c;
}

// The hook below takes no context pointer, so the folder it answers with has to be kept at file
// level. SetUp sets it anew for each test.
int16_t s_folder = 0;
// Answers a search for subfolders with a single one, the test's own, so that the definition files
// on the machine play no part. The array is allocated afresh on each call, and the return value is
// its length.
qlong one_folder(const char *, qlong, int16_t **paths) {
    *paths = static_cast<int16_t *>(sysmem_newptr(sizeof(int16_t)));
    **paths = s_folder;
    return 1;
}

// Attached to the store to record what it announces. The memory comes from object_alloc, which
// runs no constructor, so the test has to build heard in place before attaching and destroy it
// before freeing the object.
struct Listener {
    object ob;
    std::vector<std::string> heard;
    qlong store_tint_seen = -1;
};

void listener_notify(Listener *x, symbol *, symbol *msg, void *sender, void *data) {
    if (!msg)
        return;
    // A match searched for at position 0 only means "starts with". Other notices a client may get
    // are left out of the list.
    if (std::string(msg->name).rfind("default", 0) == 0)
        x->heard.push_back(msg->name);
    // Reads the value back from the sender while the notice is being delivered. What it finds
    // tells whether the store announces a change before or after storing it.
    if (msg == gensym("defaultvaluechanged") && data)
        x->store_tint_seen = object_attr_getlong(sender, gensym("defaults_test_tint_tint"));
}

qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("defaults_test_listener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The tests work on the one store the process shares, so each puts the two sample defaults back,
// before it starts and after it ends.
class DefaultsStore : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        store = defaults_getinstance();
        ASSERT_NE(store, nullptr);
        // The class must be known before reset, which sets attributes the store has only once the
        // class has defined them.
        tintbox();
        ASSERT_EQ(path_frompathname(temp.dir.c_str(), &s_folder, nullptr), 0);
        reset(); // earlier tests may have moved the shared store
    }
    void TearDown() override {
        // Done while the fixture below is still standing, since setting a default can also reach
        // boxes that hold the old one.
        reset();
        PatcherTest::TearDown();
    }
    // Goes through the ordinary setter rather than clearing anything, and so restores the values
    // the class declared: 3, and 1 0 0.
    void reset() {
        atom three, red[3];
        atom_setlong(&three, 3);
        atom_setfloat(red, 1.), atom_setfloat(red + 1, 0.), atom_setfloat(red + 2, 0.);
        object_attr_setvalueof(store, gensym("defaults_test_tint_tint"), 1, &three);
        object_attr_setvalueof(store, gensym("defaults_test_tint_rgb"), 3, red);
    }
    // Makes a box by hand inside a patcher, holding the tint the caller picks. A tint equal to the
    // current default makes it a follower of later changes; another makes it a box with its own
    // value. The rgb matches the class default.
    TintBox *tint_box(object *p, qlong tint) {
        auto *x = static_cast<TintBox *>(object_alloc(tintbox()));
        // The patcher is stored on the box before jbox_new, so the box already belongs to it while
        // it is being set up.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->tint = tint;
        x->rgb[0] = 1, x->rgb[1] = 0, x->rgb[2] = 0;
        return x;
    }
    void set_tint(qlong v) {
        atom a;
        atom_setlong(&a, v);
        object_attr_setvalueof(store, gensym("defaults_test_tint_tint"), 1, &a);
    }
    object *store = nullptr;
    TempFolder temp{"qor_defaults"};
};

TEST_F(DefaultsStore, ClassDefinitionsHoldTheirFirstValueAndLabel) {
    object *def = defaults_class_attr_get(store, gensym("defaults_test_tint"), gensym("rgb"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(object_attr_getsym(def, gensym("category")), gensym("defaults_test_tint"));
    EXPECT_EQ(object_attr_getsym(def, gensym("label")), gensym("Hue"));
    qlong n = 0;
    atom *atoms = nullptr;
    // With a count of 0 and a null pointer going in, the call allocates the atoms, and the test
    // frees them.
    ASSERT_EQ(object_attr_getvalueof(store, gensym("defaults_test_tint_rgb"), &n, &atoms), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(atom_getfloat(atoms), 1.0);
    sysmem_freeptr(atoms);
    // A null store or a null class name is answered with null.
    EXPECT_EQ(defaults_class_attr_get(nullptr, gensym("defaults_test_tint"), gensym("rgb")),
              nullptr);
    EXPECT_EQ(defaults_class_attr_get(store, nullptr, gensym("rgb")), nullptr);
}

TEST_F(DefaultsStore, DefinitionFilesDefineAndClassesRefreshThem) {
    // Good entries are mixed with ones that cannot be used: one without a class, a number and a
    // string. The second file is cut off in the middle. None of these may keep the good entries
    // from being defined.
    temp.put("a.json", R"({"definitions": [
        {"class": "jpatcher", "attr": "defaults_test_shade", "default": [0.1, 0.2, 0.3, 1.0]},
        {"class": "defaults_test_late", "attr": "size", "default": [1, 2, 3]},
        {"class": "defaults_test_late", "attr": "named", "label": "Given", "default": 4},
        {"attr": "nameless"}, 7, "text",
        {"class": "defaults_test_late", "attr": "nested", "default": {"x": 1}}
    ]})");
    temp.put("broken.json", "{\"definitions\": [");
    // The hooks are shared by the process, so the whole set is copied and put back as soon as the
    // files are read.
    qor::PrototypesHooks saved = qor::prototypes_hooks();
    qor::prototypes_hooks().createsubpathlist = one_folder;
    defaults_getdefinitions(store);
    qor::prototypes_hooks() = saved;

    object *shade = defaults_class_attr_get(store, gensym("jpatcher"),
                                            gensym("defaults_test_shade"));
    ASSERT_NE(shade, nullptr);
    // Attributes of jpatcher are not filed under the class name: their category is "Patcher", and
    // it is marked to come first.
    EXPECT_EQ(object_attr_getsym(shade, gensym("category")), gensym("Patcher"));
    EXPECT_EQ(object_attr_getlong(shade, gensym("category_first")), 1);
    qlong n = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(object_attr_getvalueof(store, gensym("jpatcher_defaults_test_shade"), &n, &atoms),
              0);
    EXPECT_EQ(n, 4);
    sysmem_freeptr(atoms);
    // The -1 stands for a missing definition. Since 0 is expected, the entry must be defined all
    // the same, but with no value taken from the dictionary.
    EXPECT_EQ(defaults_class_attr_get(store, gensym("defaults_test_late"), gensym("nested"))
                  ? object_attr_getlong(store, gensym("defaults_test_late_nested"))
                  : -1,
              0) << "a dictionary is no value";

    // The class comes later: an empty label takes the class's, a given one
    // stays, and a value of another count becomes the class's.
    qorclass *k = class_new("defaults_test_late", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), k);
    class_addattr(k, attribute_new(gensym("size"), gensym("long"), 0, nullptr, nullptr));
    class_attr_addattr_parse(k, gensym("size"), gensym("label"), gensym("symbol"), 0, "Size");
    class_attr_addattr_parse(k, gensym("size"), gensym("defaultname"), gensym("long"), 0,
                             "5 6 7 8");
    class_addattr(k, attribute_new(gensym("named"), gensym("long"), 0, nullptr, nullptr));
    class_attr_addattr_parse(k, gensym("named"), gensym("label"), gensym("symbol"), 0, "Other");
    class_attr_addattr_parse(k, gensym("named"), gensym("defaultname"), gensym("long"), 0, "4");
    class_buildprototype(k);
    object *size = defaults_class_attr_get(store, gensym("defaults_test_late"), gensym("size"));
    object *named = defaults_class_attr_get(store, gensym("defaults_test_late"), gensym("named"));
    ASSERT_TRUE(size && named);
    // The file gave no label here, so the class's "Size" is used with the class name in brackets.
    // The entry that came with "Given" keeps it below, although the class says "Other".
    EXPECT_STREQ(object_attr_getsym(size, gensym("label"))->name, "Size (defaults_test_late)");
    EXPECT_STREQ(object_attr_getsym(named, gensym("label"))->name, "Given");
    qlong values[4] = {};
    // The file gave three values, 1 2 3, and the class four, 5 6 7 8. A count of 4 with 8 at the
    // end shows that the class's list replaced the file's as a whole.
    EXPECT_EQ(object_attr_getlong_array(store, gensym("defaults_test_late_size"), 4, values), 4);
    EXPECT_EQ(values[3], 8);
}

TEST_F(DefaultsStore, TooLongANameIsRefusedWithAnError) {
    PostCapture posts;
    // 300 characters before the attribute name is even added. Both the name builder and the define
    // call must answer null rather than work with a shortened name, which could collide with
    // another one.
    const std::string longname(300, 'x');
    EXPECT_EQ(defaults_sym(gensym(longname.c_str()), gensym("a")), nullptr);
    EXPECT_TRUE(posts.contains("too long"));
    atom v;
    atom_setlong(&v, 1);
    EXPECT_EQ(defaults_define(gensym(longname.c_str()), gensym("a"), nullptr, nullptr, nullptr, 0,
                              nullptr, &v),
              nullptr);
}

TEST_F(DefaultsStore, AnObjectTakesItsPatchersStoreThenTheGlobalOne) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    TintBox *b = tint_box(p, 3);
    // This store starts without definitions. Kept on the patcher under "defaults", it is asked
    // before the global one for the boxes inside.
    object *own = defaults_new();
    object_obex_store(p, gensym("defaults"), own);
    // owned tells who must release the atoms: nonzero means the caller does, zero means they still
    // belong to a store.
    qlong n = 0, owned = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(defaults_attr_getvalueof(&b->b.b_ob, gensym("tint"), &n, &atoms, &owned), 0);
    EXPECT_EQ(atom_getlong(atoms), 3) << "the patcher's store lacks it: the global one answers";
    if (owned)
        sysmem_freeptr(atoms);

    // Takes the definition over from the global store into this one. A second call finds the copy
    // and returns the same object instead of making another.
    object *copy = defaults_initnameddefault(own, gensym("defaults_test_tint"), gensym("rgb"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(defaults_initnameddefault(own, gensym("defaults_test_tint"), gensym("rgb")), copy);
    atom blue[3];
    atom_setfloat(blue, 0.), atom_setfloat(blue + 1, 0.), atom_setfloat(blue + 2, 1.);
    object_attr_setvalueof(own, gensym("defaults_test_tint_rgb"), 3, blue);
    // The patcher's store now has an rgb of its own, so 0 0 1 is the answer in place of the global
    // 1 0 0. It is lent, not copied, and must not be freed here.
    ASSERT_EQ(defaults_attr_getvalueof(&b->b.b_ob, gensym("rgb"), &n, &atoms, &owned), 0);
    EXPECT_EQ(owned, 0);
    EXPECT_EQ(atom_getfloat(atoms + 2), 1.0);
    double global[3] = {};
    object_attr_getdouble_array(store, gensym("defaults_test_tint_rgb"), 3, global);
    EXPECT_EQ(global[0], 1.0) << "the two stores share no value";

    // Builds the class's prototype with this store's values in place of the class's: the third rgb
    // number is 1, where the class has 0. The dictionary is the caller's to free.
    dictionary *proto = defaults_createoverriddenprototype(own, tintbox());
    ASSERT_NE(proto, nullptr);
    double seen[3] = {};
    qlong count = 0;
    atom *pa = nullptr;
    ASSERT_EQ(dictionary_getatoms(proto, gensym("rgb"), &count, &pa), 0);
    ASSERT_EQ(count, 3);
    seen[2] = atom_getfloat(pa + 2);
    EXPECT_EQ(seen[2], 1.0);
    object_free(proto);
    // A name that neither store defines gives -1.
    EXPECT_EQ(defaults_attr_getvalueof(&b->b.b_ob, gensym("nothing"), &n, &atoms, &owned), -1);
}

TEST_F(DefaultsStore, CompareValueTakesOneAndOnePointZeroAsEqual) {
    object *p = patcher();
    TintBox *b = tint_box(p, 3);
    EXPECT_EQ(defaults_comparevalue(&b->b.b_ob, gensym("tint")), 1);
    atom f;
    atom_setfloat(&f, 3.0);
    // The store now gets a float where the box holds an integer. 3.0 and 3 must still count as the
    // same, or the box would wrongly be seen as having its own value.
    object_attr_setvalueof(store, gensym("defaults_test_tint_tint"), 1, &f);
    EXPECT_EQ(defaults_comparevalue(&b->b.b_ob, gensym("tint")), 1);
    // Written straight into the field, so the box changes without the store being involved. An
    // unknown attribute is answered with 0 too, the same as a value that differs.
    b->tint = 4;
    EXPECT_EQ(defaults_comparevalue(&b->b.b_ob, gensym("tint")), 0);
    EXPECT_EQ(defaults_comparevalue(&b->b.b_ob, gensym("nothing")), 0);
}

TEST_F(DefaultsStore, AChangeIsHeardBeforeItIsStoredAndReachesBoxesStillHoldingIt) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    // One box holds the default 3, the other a 5 of its own. After the change to 9, the first must
    // read 9 and the second still 5.
    TintBox *follows = tint_box(p, 3);
    TintBox *mine = tint_box(p, 5);
    auto *ear = static_cast<Listener *>(object_alloc(listener_class()));
    // Constructed before the object is attached, because the first notice may already add to it.
    new (&ear->heard) std::vector<std::string>();
    object_attach_byptr(ear, store);
    set_tint(9);
    // The listener read the store during the notice and got 3, the value from before, although the
    // store reads 9 once the call is over.
    EXPECT_EQ(ear->store_tint_seen, 3) << "clients hear of it before the value changes";
    EXPECT_EQ(object_attr_getlong(store, gensym("defaults_test_tint_tint")), 9);
    EXPECT_EQ(follows->tint, 9);
    EXPECT_EQ(mine->tint, 5);

    // A transaction: 9 -> 4 -> 6 is one change from 9 to 6, heard once.
    TintBox *was4 = tint_box(p, 4);
    ear->heard.clear();
    defaults_update_transaction_begin(store);
    set_tint(4);
    set_tint(6);
    EXPECT_EQ(follows->tint, 9) << "nothing moves before the end";
    defaults_update_transaction_end(store);
    EXPECT_EQ(follows->tint, 6);
    EXPECT_EQ(was4->tint, 4);
    // The two changes inside are not announced one by one: the only default notice in the list is
    // the one for the transaction.
    EXPECT_EQ(ear->heard, std::vector<std::string>{"defaultupdatetransaction"});
    // Detached first, so that no notice can reach the vector once it is destroyed. The explicit
    // destructor call pairs with the placement new above.
    object_detach_byptr(ear, store);
    ear->heard.~vector();
    object_free(ear);
}

TEST_F(DefaultsStore, QuitSavesOnlyChangedValuesAndResetBringsBackTheFirstOnes) {
    object *p = patcher();
    TintBox *b = tint_box(p, 3);
    // Moves the default away from its first value of 3, so there is something to save; the box
    // follows to 7.
    set_tint(7);
    EXPECT_EQ(b->tint, 7);
    int16_t prefs = 0;
    ASSERT_EQ(preferences_path(nullptr, 1, &prefs), 0);
    // Shutting down is what writes the preferences file. The store itself is still used below.
    defaults_shutdown();
    char full[PATH_CHARS_MAX];
    ASSERT_EQ(path_topathname(prefs, "defaults.qordefaults", full), 0);
    std::string native = full; // "<volume>:/..." to the file system's form
    // Keeps the slash and drops what stands before it: "disk:/a/b" becomes "/a/b".
    native = native.substr(native.find(":/") + 1);
    std::ifstream in(native);
    ASSERT_TRUE(in.good()) << native;
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    // Only tint was moved, so it alone may be in the file. rgb still has its first value and is
    // left out.
    EXPECT_NE(saved.find("defaults_test_tint_tint"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("defaults_test_tint_rgb"), std::string::npos) << saved;

    atom rv;
    // Brings back the values the classes declared. The box holds 7, the default at that moment, so
    // it is taken back to 3 with the store.
    object_method_typed(store, gensym("defaultdefaults"), 0, nullptr, &rv);
    EXPECT_EQ(object_attr_getlong(store, gensym("defaults_test_tint_tint")), 3);
    EXPECT_EQ(b->tint, 3) << "objects holding the changed value follow the reset";
}

TEST_F(DefaultsStore, SkinNamesAreOnePathComponent) {
    // Both kinds of slash are refused wherever they stand, and ".." even without one. A space, as
    // in the name below, is allowed.
    for (const char *bad : {"../x", "a/b", "..", "", "x\\y"})
        EXPECT_FALSE(qor::defaults_single_component(bad)) << bad;
    EXPECT_TRUE(qor::defaults_single_component("dark skin"));
    PostCapture posts;
    atom name;
    // The same rule seen from outside: the message is posted and the skin is not looked for.
    atom_setsym(&name, gensym("../../etc/x"));
    atom rv;
    object_method_typed(store, gensym("loadskin"), 1, &name, &rv);
    EXPECT_TRUE(posts.contains("no skin name"));
}

// A file may put an object (a sub-dictionary) where a default's value
// goes. The dictionary read owns it: the store refuses it with an error
// and keeps its value, so freeing both frees each object once; the
// well-formed values of the same file are restored.
TEST_F(DefaultsStore, AnObjectValueInARestoredFileIsRefusedAndOwnedOnce) {
    // The sample store starts with a size of 1 and four times 0.5, so these numbers in a row mean
    // that the value was kept. A refused colour does not stop the size 4 next to it, and one
    // sub-dictionary inside a list refuses the whole list, its three good numbers included.
    struct Case {
        const char *json;
        qlong size;        // the plain default after the restore
        double color[4];   // the array default after the restore
        bool refused;
    };
    const Case cases[] = {
        {R"({"defaults": {"t_size": 3, "t_color": [0.1, 0.2, 0.3, 1.0]}})", 3, {0.1, 0.2, 0.3, 1}, false},
        {R"({"defaults": {"t_size": {"x": 1}}})", 1, {0.5, 0.5, 0.5, 0.5}, true},
        {R"({"defaults": {"t_color": {"x": 1}, "t_size": 4}})", 4, {0.5, 0.5, 0.5, 0.5}, true},
        {R"({"defaults": {"t_color": [0.1, {"x": 1}, 0.3, 1.0]}})", 1, {0.5, 0.5, 0.5, 0.5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        object *own = qor::test::defaults_sample_store(gensym("t"));
        ASSERT_NE(own, nullptr);
        dictionary *d = dictionary_fromjson(c.json);
        ASSERT_NE(d, nullptr);
        PostCapture posts;
        // A refused value does not make the restore fail: the call answers QERR_NONE and the
        // refusal shows up as a posted error.
        EXPECT_EQ(qor::preferences_restoredictionary(own, d, "defaults", nullptr), QERR_NONE);
        EXPECT_EQ(posts.contains("takes numbers and symbols only"), c.refused);
        EXPECT_EQ(object_attr_getlong(own, gensym("t_size")), c.size);
        double color[4] = {};
        EXPECT_EQ(object_attr_getdouble_array(own, gensym("t_color"), 4, color), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(color[i], c.color[i], 1e-9) << i;
        // Under the sanitizers a value owned twice fails here.
        object_free(own);
        object_free(d);
    }
}

// What the next name dialog will be answered with. Null stands for cancel.
const char *g_skin_answer = nullptr;
// Takes the place of the user in a modal dialog: it types the answer into the text field it finds
// among the dialog's children and returns 1 to accept, or 0 to cancel. Dialogs of another kind are
// cancelled.
int answer_skin_name(void *, const char *kind, juce::Component &content) {
    if (std::string(kind) != "text" || !g_skin_answer)
        return 0; // cancelled
    for (juce::Component *child : content.getChildren())
        if (auto *field = dynamic_cast<juce::TextEditor *>(child))
            field->setText(g_skin_answer, false);
    return 1;
}

// The "default-settings" folder is looked up once per process: one for
// the whole run, found through the search path.
const std::string &settings_parent() {
    // Kept by a pointer that is not deleted, so the folder stays there for the whole run and the
    // path found on the first lookup remains valid.
    static TempFolder *parent = [] {
        auto *t = new TempFolder("qor_skins");
        std::filesystem::create_directories(t->full("default-settings"));
        return t;
    }();
    return parent->dir;
}

// A skin is named in the name dialog and holds every value, first ones
// too; loading it sets each through the store, so boxes still holding the
// old default follow. A name that is no single file name, or a cancelled
// dialog, writes nothing.
TEST_F(DefaultsStore, SkinsAreNamedInTheDialogHoldEveryValueAndLoadBack) {
    // The dialog's content is made of JUCE components, which need the library to be initialised
    // for as long as they are in use.
    juce::ScopedJuceInitialiser_GUI toolkit;
    const std::string folder = settings_parent() + "/default-settings";
    int16_t settings = 0;
    ASSERT_EQ(path_frompathname(folder.c_str(), &settings, nullptr), 0);
    // Puts the folder on the search path, where the store looks for it. Both this and the
    // responder are process-wide and are undone at the end of the test.
    path_build(path_searchlist(), settings, 0);
    qor::DialogResponderSlot previous = qor::dialog_setresponder(answer_skin_name, nullptr);
    atom rv;

    // The skin is saved with a tint of 7 and the default is then moved to 5, so loading the skin
    // must bring a visible change.
    set_tint(7);
    g_skin_answer = "dark";
    object_method_typed(store, gensym("saveskin"), 0, nullptr, &rv);
    std::ifstream in(folder + "/dark.qordefaults");
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("defaults_test_tint_tint"), std::string::npos) << saved;
    EXPECT_NE(saved.find("defaults_test_tint_rgb"), std::string::npos)
        << "a skin holds first values too: " << saved;

    object *p = patcher();
    set_tint(5);
    // One box holds the 5 that is about to be replaced, the other a 9. Loading the skin takes the
    // first to 7 and leaves the second.
    TintBox *follows = tint_box(p, 5), *own = tint_box(p, 9);
    atom name;
    atom_setsym(&name, gensym("dark"));
    object_method_typed(store, gensym("loadskin"), 1, &name, &rv);
    EXPECT_EQ(object_attr_getlong(store, gensym("defaults_test_tint_tint")), 7);
    EXPECT_EQ(follows->tint, 7);
    EXPECT_EQ(own->tint, 9);

    // A name the store does not define is kept as read, a sub-dictionary
    // too, and written back by the next save.
    std::ofstream(folder + "/odd.qordefaults")
        << R"({"defaults": {"defaults_test_undefined": {"x": 17}, "defaults_test_tint_tint": 8}})";
    atom_setsym(&name, gensym("odd"));
    object_method_typed(store, gensym("loadskin"), 1, &name, &rv);
    // The known value next to the undefined one is applied as usual: the box held 7, the default
    // until then, and moves on to 8.
    EXPECT_EQ(follows->tint, 8);
    g_skin_answer = "again";
    object_method_typed(store, gensym("saveskin"), 0, nullptr, &rv);
    std::ifstream again(folder + "/again.qordefaults");
    const std::string written((std::istreambuf_iterator<char>(again)), {});
    // The undefined name has to come back with its content, hence the search for the number 17
    // from inside the sub-dictionary.
    EXPECT_NE(written.find("defaults_test_undefined"), std::string::npos) << written;
    EXPECT_NE(written.find("17"), std::string::npos) << written;
    // Both extra files are taken away so that the folder listing at the end has just the first
    // skin to show.
    std::filesystem::remove(folder + "/odd.qordefaults");
    std::filesystem::remove(folder + "/again.qordefaults");

    PostCapture posts;
    // Two names that are not a single component, then a cancelled dialog. The names post one
    // message each and cancelling posts none, which makes the two counted below.
    for (const char *answer : {"../dark", "a/b", static_cast<const char *>(nullptr)}) {
        g_skin_answer = answer;
        object_method_typed(store, gensym("saveskin"), 0, nullptr, &rv);
    }
    EXPECT_EQ(posts.count("no skin name"), 2u);
    // Listed from the parent folder, because "../dark" would have been written there, one level
    // above the skins.
    EXPECT_EQ(folder_tree(settings_parent()),
              (std::set<std::string>{"default-settings", "default-settings/dark.qordefaults"}));

    qor::dialog_setresponder(previous.responder, previous.context);
    path_remove(path_searchlist(), settings, 0);
}

TEST_F(DefaultsStore, InspectorAnswersAndDumpOfAClassWithoutDefaults) {
    symbol *title = nullptr;
    object_method(store, gensym("inspector_title"), &title);
    EXPECT_STREQ(title ? title->name : "", "Object Defaults");
    // The position must come back as it was; the size is filled in by the store, replacing 1 by 1
    // with 500 by 400.
    qrect r = {7, 8, 1, 1};
    object_method(store, gensym("inspector_rect"), &r);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 400);
    symbol *extras = nullptr;
    object_method(store, gensym("inspector_tabextras"), &extras);
    EXPECT_STREQ(extras->name, "@scrollmode 1 @tabcolor 0.9 0.9 0.9 1.");
    // This message gives its number as the pointer-sized return value, while the ones above write
    // through an address.
    EXPECT_EQ(qlong(reinterpret_cast<intptr_t>(object_method(store, gensym("inspector_tabheight")))),
              30);
    // The store hands out a function through the address. It is stored as a plain method pointer
    // and has to be cast back to its real signature before the call.
    method answered = nullptr;
    object_method(store, gensym("inspector_getcommontabfiltermethod"), &answered);
    auto filter = reinterpret_cast<qlong (*)(object *, object *)>(answered);
    ASSERT_NE(filter, nullptr);
    object *def = defaults_class_attr_get(store, gensym("defaults_test_tint"), gensym("tint"));
    // A definition the filter answers with 0 is the ordinary case, here tint.
    EXPECT_EQ(filter(store, def), 0);

    PostCapture posts;
    defaults_dumpclass(store, gensym("defaults_test_nosuch"), nullptr);
    EXPECT_TRUE(posts.contains("defaults dump: unknown class defaults_test_nosuch"));
    qor::PrototypesHooks saved = qor::prototypes_hooks();
    // Points the store at the temporary folder for as long as files are read or dumped; the dump
    // is looked for there afterwards.
    qor::prototypes_hooks().createsubpathlist = one_folder;
    defaults_getdefinitions(store);
    // The class has to be registered before it can be dumped by name. It declares no defaults, so
    // its dump must leave no file behind, where tint's does.
    listener_class();
    defaults_dumpclass(store, gensym("defaults_test_listener"), gensym("nobox"));
    defaults_dumpclass(store, gensym("defaults_test_tint"), nullptr);
    qor::prototypes_hooks() = saved;
    EXPECT_FALSE(std::filesystem::exists(temp.full("defaults_test_listener.qordefines")));
    const std::string dumped = temp.text("defaults_test_tint.qordefines");
    EXPECT_NE(dumped.find("\"default\""), std::string::npos) << dumped;
    // The quotes are part of the search, so longer words such as "defaults" do not match. In the
    // dumped entry the value must stand before the class name.
    EXPECT_LT(dumped.find("\"default\""), dumped.find("\"class\""));
}

TEST_F(DefaultsStore, PatcherDefaultsFollowTheParentChainAndTheCapacity) {
    object *top = patcher();
    object *sub = subpatcher(top);
    ASSERT_TRUE(top && sub);
    box(top, sub); // the box frees it
    symbol *name = gensym("defaults_test_list");
    atom three[3], one;
    atom_setlong(three, 1), atom_setlong(three + 1, 2), atom_setlong(three + 2, 3);
    atom_setlong(&one, 9);
    atom out[3];
    // Capacity on the way in, stored count on the way out, so it has to be set again before a call
    // with another buffer.
    qlong n = 3;
    EXPECT_EQ(patcher_getdefault(sub, name, &n, out), -1);
    // A patcher of -1 stands for the list shared by all patchers. sub and its parent have no entry
    // yet, so this one answers for sub.
    ASSERT_EQ(patcher_setdefault(reinterpret_cast<object *>(-1), name, 1, &one), 0);
    EXPECT_EQ(patcher_getdefault(sub, name, &n, out), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(out), 9);
    ASSERT_EQ(patcher_setdefault(top, name, 1, &one), 0);
    // Setting the same name again replaces the entry: from one value, 9, to the three values 1 2
    // 3. It also comes before the shared entry, since the parent chain is searched first.
    ASSERT_EQ(patcher_setdefault(top, name, 3, three), 0);
    // Room for two, though the call is told of one. The 77 in the second place would be
    // overwritten if the count of 3 were copied without regard to the capacity.
    atom small[2] = {};
    atom_setlong(small + 1, 77);
    n = 1;
    EXPECT_EQ(patcher_getdefault(sub, name, &n, small), 0);
    EXPECT_EQ(n, 3) << "the stored count comes back";
    EXPECT_EQ(atom_getlong(small), 1);
    EXPECT_EQ(atom_getlong(small + 1), 77) << "nothing is written past the capacity";
    // Removing does not climb the parent chain: sub can read its parent's entry but has none of
    // its own, so the answer is -1 and the parent's stays. The second removal on top finds nothing
    // left.
    EXPECT_EQ(patcher_removedefault(sub, name), -1);
    EXPECT_EQ(patcher_removedefault(top, name), 0);
    EXPECT_EQ(patcher_removedefault(top, name), -1);

    auto *gone = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    // Gives a patcher of its own an entry and frees the patcher without removing it first, so the
    // clean-up has to come from the freeing itself.
    ASSERT_EQ(patcher_setdefault(gone, name, 3, three), 0);
    object_free(gone);
    EXPECT_EQ(patcher_removedefault(gone, name), -1)
        << "a freed patcher's entry goes with it, so no new patcher there inherits it";
    // The shared entry belongs to no patcher and would outlive this test, so it is removed by
    // hand.
    patcher_removedefault(reinterpret_cast<object *>(-1), name);
}

} // namespace
