// The image owner on a fixture index with collections in memory: tabs
// from the two lists and their teardown in both orders, the filter's
// checks, details, the remembered view, and the include-built-in option
// laid out in a windowless patcher and driven through its check box.
#include "tests/browser/owners/owners_fixture.h"
#include "tests/browser/owners/option_harness.h"

#include "boxes/text/textfield.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "files/files_entries.h"
#include "objects/objects_entries.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_entries.h"
#include "support/headless_view.h"
#include "support/nobox_patcher.h"
#include "support/test_theme.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

namespace qor::test::owners {
namespace {

using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);
using details_fn = void (*)(object *, dictionary *, const char **, char *);
using notify_fn = void (*)(object *, symbol *, symbol *, object *, void *);

// An image owner over an index and three in-memory collections. The helpers call the owner's
// methods directly through their looked-up addresses, so a test can see what the owner itself
// answers, apart from what the model makes of it.
class ImageOwner : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        // The preferences are shared by the whole run, so they are made only if no earlier test
        // has done so.
        if (!simpleprefs_dictionary())
            simpleprefs_init(); // what start-up does before the classes are made
        // Makes the invented extension a known picture format. "layers.unknownfmt" stays without
        // such an entry, so its row is an image by kind but not by format.
        fileformat_add(gensym(".ownerpng"), gensym("QOPN"), 2, nullptr, gensym(""));
        // The three differ in what the index knows of them: "Mine" holds a user's picture,
        // "Factory" one that lies under "Q52:/" only, and "Sounds" no picture at all.
        collections = {{"Mine", {"sky.ownerpng"}},
                       {"Factory", {"logo.ownerpng"}},
                       {"Sounds", {"beep.wav"}}};
        FakeCollections::install(collections);
        categoryowner_reinitializecollections();
        // "sky.ownerpng" stands in two folders, and collections go by file name, so "Mine" finds
        // both rows. "folder.ownerpng" has a picture's extension but the kind of a folder, which
        // puts the kind test to work as well as the format test.
        add({{"sky.ownerpng", "/u/pics", "imagefile"},
             {"logo.ownerpng", "Q52:/media", "imagefile"},
             {"sky.ownerpng", "/u/copy", "imagefile"},
             {"layers.unknownfmt", "/u/pics", "imagefile"},
             {"folder.ownerpng", "/u", "folder"},
             {"beep.wav", "/u", "audiofile"}});
        browsercategories_initclass();
        model = browsermodel_new();
        ns = gensym(("image_ns" + std::to_string(++serial)).c_str());
        // Works only after the classes are set up above. The name space is new for each test, so
        // no tabs are carried over from an earlier owner.
        owner = categoryowner_lookup(gensym("browser_images"), ns);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        object_free(model);
        IndexFixture::TearDown();
    }
    void show() { object_method(model, gensym("basequery"), gensym("browser_images"), ns); }
    // Tells whether the owner would read its tab lists again: a statement means they are needed,
    // null means the tabs it holds still stand. Asking does not fill the tabs, so it can be done
    // between steps without disturbing them.
    bool base_answers() {
        const categoryowner_statement *sql = nullptr;
        reinterpret_cast<basequery_fn>(object_getmethod(owner, gensym("basequery")))(owner, 0, &sql);
        return sql != nullptr;
    }
    // Speaks to the owner directly, so sender, message and collection name can each be chosen. No
    // collection has to change for it; the tests edit the map themselves beforehand.
    void notify(object *sender, const char *msg, symbol *data) {
        reinterpret_cast<notify_fn>(object_getmethod(owner, gensym("notify")))(owner, gensym("manager"),
                                                                               gensym(msg), sender, data);
    }
    // Returns the text alone, without the bound values, which is enough to see whether the
    // condition on built-in content is in it.
    std::string statement() {
        const categoryowner_statement *sql = nullptr;
        reinterpret_cast<query_fn>(object_getmethod(owner, gensym("query")))(owner, gensym("sk"), nullptr, &sql);
        return sql ? sql->text : "<none>";
    }
    // What a search gives: "file|display|path|kind".
    std::vector<std::string> found(const char *category) {
        // A null category searches without a collection. The file name keeps its extension while
        // the display name loses it, which is why both are in the row.
        return searched(owner, "", category, [](char **r, const char *name, const char *path, symbol *kind) {
            return std::string(r[0]) + "|" + name + "|" + path + "|" + kind->name;
        });
    }

    std::map<std::string, std::vector<std::string>> collections;
    object *model = nullptr;
    object *owner = nullptr;
    symbol *ns = nullptr;
    static inline int serial = 0;
};

TEST_F(ImageOwner, TabsSearchesAndDetails) {
    show();
    // "Sounds" gets no tab, since nothing in it is an image. "All" comes first and the collections
    // follow by name, so "Mine" is tab 2 below.
    EXPECT_EQ(tab_labels(owner), (std::vector<std::string>{"All", "Factory", "Mine"}));
    EXPECT_FALSE(base_answers()) << "read once until a collection changes";
    dictionary *extra = nullptr;
    object_method(owner, gensym("ouc_dictionary"), 2L, 0L, &extra);
    symbol *category = nullptr;
    dictionary_getsym(extra, gensym("category"), &category);
    EXPECT_EQ(category, gensym("Mine"));
    object_free(extra);
    EXPECT_EQ(found(nullptr), (std::vector<std::string>{"logo.ownerpng|logo|Q52:/media|imagefile",
                                                        "sky.ownerpng|sky|/u/copy|imagefile",
                                                        "sky.ownerpng|sky|/u/pics|imagefile"}))
        << "folders, other kinds and formats the drawing layer cannot read are left out";
    EXPECT_EQ(found("Factory"), std::vector<std::string>{"logo.ownerpng|logo|Q52:/media|imagefile"});
    EXPECT_TRUE(found("Sounds").empty());

    // Builds a result around the given metadata and returns the details made from it. The metadata
    // becomes part of the result and is not freed separately, so a dictionary passed in must not
    // be used again. The text is copied before the result is freed.
    auto details = [this](dictionary *meta) {
        dictionary *r = dictionary_new();
        // The ampersand shows that the name is escaped for the markup around it: it must come out
        // as "&#0038;".
        dictionary_appendsym(r, gensym("filename"), gensym("sky & sea.png"));
        if (meta)
            dictionary_appenddictionary(r, gensym("metadata"), reinterpret_cast<object *>(meta));
        const char *text = nullptr;
        char mustfree = 1;
        reinterpret_cast<details_fn>(object_getmethod(owner, gensym("makedetails")))(owner, r, &text, &mustfree);
        EXPECT_EQ(mustfree, 0);
        std::string s = text;
        object_free(r);
        return s;
    };
    dictionary *sized = dictionary_new();
    // Width first, then height, as in "(640 x 480)". The later calls leave out the dimensions and
    // then the metadata altogether; the space after the name stays in both, and without a path the
    // line break goes too.
    atom dims[2];
    atom_setlong(dims, 640);
    atom_setlong(dims + 1, 480);
    dictionary_appendatoms(sized, gensym("dimensions"), 2, dims);
    dictionary_appendstring(sized, gensym("path"), "/u/pics");
    EXPECT_EQ(details(sized), "<b>sky &#0038; sea.png</b> (640 x 480)<br />/u/pics");
    dictionary *plain = dictionary_new();
    dictionary_appendstring(plain, gensym("path"), "/u/pics");
    EXPECT_EQ(details(plain), "<b>sky &#0038; sea.png</b> <br />/u/pics");
    EXPECT_EQ(details(nullptr), "<b>sky &#0038; sea.png</b> ");

    symbol *first = nullptr, *second = nullptr;
    object_method(owner, gensym("viewcontrol"), &first, &second);
    EXPECT_EQ(first, gensym("View by Image"));
    EXPECT_EQ(second, gensym("View by Name"));
}

// The same change is told in both orders. Each round leaves "Mine" as it found it, with its one
// file, and ends on a notice that tears the tabs down, so the next round starts by reading them
// afresh.
TEST_F(ImageOwner, ACollectionChangeTearsTheTabsDownWhenClosed) {
    struct Case {
        bool close_first;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.close_first ? "closed, then changed" : "changed while shown, then closed");
        show();
        ASSERT_FALSE(base_answers());
        // The map changes before the notice, because the testers are rebuilt from it while the
        // notice is handled.
        collections["Mine"].push_back("logo.ownerpng");
        if (c.close_first) {
            object_method(owner, gensym("close"));
            // Closing alone does not drop the tabs; it takes a change as well.
            EXPECT_FALSE(base_answers());
            notify(collection_manager(), "modified", gensym("Mine"));
            EXPECT_TRUE(base_answers()) << "torn down at once";
        } else {
            notify(collection_manager(), "modified", gensym("Mine"));
            EXPECT_FALSE(base_answers()) << "kept while shown";
            EXPECT_EQ(tab_labels(owner), (std::vector<std::string>{"All", "Factory", "Mine"}));
            object_method(owner, gensym("close"));
            EXPECT_TRUE(base_answers()) << "torn down on close";
        }
        // "All" does not come from the lists, so it is still there when they are empty.
        EXPECT_EQ(tab_labels(owner), std::vector<std::string>{"All"}) << "the lists were emptied";
        show();
        // Membership goes by file name: "sky.ownerpng" gives two rows and the added
        // "logo.ownerpng" one, three in all. Testers from before the change would give two.
        EXPECT_EQ(found("Mine").size(), 3u) << "the testers were rebuilt";
        object_method(owner, gensym("close"));
        EXPECT_FALSE(base_answers()) << "a close without a change keeps the tabs";
        notify(collection_manager(), "modified", nullptr); // no collection named: no change
        EXPECT_FALSE(base_answers());
        // Takes the added file out again for the next round. The owner is closed at this point, so
        // the notice takes effect at once.
        collections["Mine"].pop_back();
        notify(collection_manager(), "modified", gensym("Mine"));
        EXPECT_TRUE(base_answers());
    }
}

// The preference is read when an owner is made and written when it closes. Hence the new name
// space for each lookup: an existing owner would come back with the view it already has. The entry
// is deleted before the test to get the default, and after it so that other tests find the default
// too.
TEST_F(ImageOwner, TheResultsViewIsRememberedOnClose) {
    dictionary *prefs = simpleprefs_dictionary();
    ASSERT_NE(prefs, nullptr);
    dictionary_deleteentry(prefs, gensym("image_categoryowner_resultsclass"));
    object *fresh = categoryowner_lookup(gensym("browser_images"), gensym(("image_view" + std::to_string(++serial)).c_str()));
    EXPECT_EQ(object_attr_getsym(fresh, gensym("results_classname")), gensym("photogrid"));
    object_attr_setsym(fresh, gensym("results_classname"), gensym("results"));
    object_method(fresh, gensym("close"));
    symbol *stored = nullptr;
    dictionary_getsym(prefs, gensym("image_categoryowner_resultsclass"), &stored);
    EXPECT_EQ(stored, gensym("results"));
    object *later = categoryowner_lookup(gensym("browser_images"), gensym(("image_view" + std::to_string(++serial)).c_str()));
    EXPECT_EQ(object_attr_getsym(later, gensym("results_classname")), gensym("results"));
    dictionary_deleteentry(prefs, gensym("image_categoryowner_resultsclass"));
}

// Three different values, so swapped colour channels would show in the comparison.
inline constexpr ThemeColour kTheme[] = {{"toolbar_enabled_off", 40, 60, 200}};

// Joins the owner under test with a patcher for its option boxes. The theme is installed before
// anything is laid out, since the boxes take their colours from it. On the way down the patcher is
// closed first, while the owner's model and index are still there.
class ImageOption : public ImageOwner, public OptionHarness {
protected:
    void SetUp() override {
        ImageOwner::SetUp();
        install_theme(kTheme);
        open_option_patcher();
    }
    void TearDown() override {
        close_option_patcher(owner);
        ImageOwner::TearDown();
    }
    void layout() { lay_out(owner); }
};

// Follows the option both ways: from the owner to the box on layout, and from the box to the owner
// on "int". The messages the owner sends are collected in "heard", whose length tells whether a
// step counted as a change by the user.
TEST_F(ImageOption, TheCheckBoxFollowsAndDrivesTheOption) {
    show();
    layout();
    object *radio = box_of("radiogroup");
    object *comment = box_of("comment");
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(comment, nullptr);
    qrect r{};
    jbox_get_patching_rect(radio, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{13, 204, 24, 20}));
    jbox_get_patching_rect(comment, &r);
    EXPECT_EQ((std::vector<double>{r.x, r.y}), (std::vector<double>{32, 204}));
    // The comment starts at x = 32 and must end by 250, so its width may lie between 115 and 218.
    // The one-line width is measured from the box itself, which keeps the check valid for whatever
    // font is in use.
    EXPECT_GE(r.width, 115) << "a comment grows to show its text, never shrinks";
    EXPECT_GE(r.width, textfield_onelinewidth(comment)) << "the text on one line, not wrapped into the tabs";
    EXPECT_LE(r.x + r.width, 10 + 240) << "within the option area";
    EXPECT_GE(r.height, 20);
    EXPECT_EQ(object_attr_getlong(radio, gensym("itemtype")), 1);
    EXPECT_EQ(object_attr_getlong(radio, gensym("size")), 1);
    EXPECT_STREQ(object_attr_getsym(comment, gensym("text"))->name, "Include Built-in Content");
    EXPECT_EQ(value(radio), 1) << "built-in content is included at first";
    // Components are stored from 0 to 1 and scaled by 255 for the comparison. The value is copied
    // into memory made for the caller, so it is freed for each box.
    for (auto [box, attr] : {std::pair{radio, "activecolor"}, std::pair{comment, "textcolor"}}) {
        SCOPED_TRACE(attr);
        qlong n = 0;
        atom *rgba = nullptr;
        ASSERT_EQ(object_attr_getvalueof(box, gensym(attr), &n, &rgba), QERR_NONE);
        ASSERT_GE(n, 3);
        EXPECT_EQ((std::vector<int>{int(atom_getfloat(rgba) * 255), int(atom_getfloat(rgba + 1) * 255),
                                    int(atom_getfloat(rgba + 2) * 255)}),
                  (std::vector<int>{40, 60, 200}))
            << "linked to the theme's colour";
        sysmem_freeptr(rgba);
    }
    EXPECT_EQ(statement().find("NOT LIKE 'Q52:/"), std::string::npos);
    // Kept to show later that another layout adds no boxes.
    const qlong boxes = jpatcher_get_count(patcher);

    // The tabs are refreshed before the query is sent, so the search runs against the tabs that
    // are left. "Factory" goes because its one picture lies under "Q52:/", while "Mine" has
    // pictures in the user's folders.
    object_method(radio, gensym("int"), 0L); // the person clears the check box
    EXPECT_EQ(heard, (std::vector<std::string>{"updatefiltertabs", "sendquery"}));
    EXPECT_NE(statement().find("AND (_path NOT LIKE 'Q52:/%%'"), std::string::npos);
    EXPECT_EQ(tab_labels(owner), (std::vector<std::string>{"All", "Mine"}))
        << "a collection of built-in images only is no tab without built-in content";
    // An owner in another name space is made only now, after the box was cleared, so the condition
    // in its first query can only come from the stored preference.
    object *later = categoryowner_lookup(gensym("browser_images"), gensym(("image_opt" + std::to_string(++serial)).c_str()));
    const categoryowner_statement *sql = nullptr;
    reinterpret_cast<query_fn>(object_getmethod(later, gensym("query")))(later, gensym(""), nullptr, &sql);
    EXPECT_NE(sql->text.find("NOT LIKE 'Q52:/"), std::string::npos) << "a new owner copies the preference";

    // Puts the box out of step with the option, which is still 0. The next layout must bring it
    // back to 0, and "heard" must stay at two messages, because "set" is not a change by the user.
    object_method(radio, gensym("set"), 1L); // quietly: the owner's own "set" on layout
    layout();
    EXPECT_EQ(jpatcher_get_count(patcher), boxes) << "later layouts only set the box";
    EXPECT_EQ(value(radio), 0);
    EXPECT_EQ(heard.size(), 2u);
    // Switching back on sends the same two messages again, four in all, and returns the "Factory"
    // tab. It also leaves the preference at 1 for the tests that follow.
    object_method(radio, gensym("int"), 1L);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(tab_labels(owner), (std::vector<std::string>{"All", "Factory", "Mine"}));
    // Closing takes the boxes out of the patcher, so nothing of the option stays behind in a
    // browser that moves on to another owner.
    object_method(owner, gensym("close"));
    EXPECT_EQ(box_of("radiogroup"), nullptr);
    EXPECT_EQ(box_of("comment"), nullptr);
}

// The browser's patcher can free the boxes while the owner still remembers them. The owner must
// notice this and make new ones at the next layout.
TEST_F(ImageOption, BoxesTheBrowsersPatcherFreedAreMadeAgain) {
    layout();
    jpatcher_deleteobj(patcher, box_of("radiogroup"));
    jpatcher_deleteobj(patcher, box_of("comment"));
    layout(); // would "set" a freed box had the owner not heard of it
    EXPECT_NE(box_of("radiogroup"), nullptr);
    EXPECT_NE(box_of("comment"), nullptr);
    // One check box and one comment, the whole content of the patcher: the old pair is gone and
    // the new pair was made once.
    EXPECT_EQ(jpatcher_get_count(patcher), 2);
}

} // namespace
} // namespace qor::test::owners
