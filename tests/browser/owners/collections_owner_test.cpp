// The collections owner over real collection files (the user's folder
// and a package's) and a fixture index: one tab a collection, the
// members of a file list and of a stored search narrowed by the search
// text, their kinds from the index, details, names, and the list read
// again after the collection manager tells of a change.
#include "tests/browser/collections/collection_fixture.h"
#include "tests/browser/owners/owners_fixture.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "files/formats/filekind_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"

namespace qor::test::owners {
namespace {

using details_fn = void (*)(object *, dictionary *, const char **, char *);
using getname_fn = void (*)(object *, object *, qlong, symbol *, symbol **);

// Sets up one owner with everything it reads: collection files of the user, of a package and of
// the factory, and an index that supplies kinds and folders. The model drives the owner, and the
// window stands in for the view that shows the results.
class CollectionsOwner : public collections::CollectionPlaces {
protected:
    // The order matters. The files and rows must exist before a test shows the owner, which is
    // when the collections are read, and the classes must be set up before the lookup, which
    // answers null for a key without a constructor.
    void SetUp() override {
        boot();
        CollectionPlaces::SetUp();
        ASSERT_TRUE(qor::index::open(home.full("contentindex.db")));
        user_file("Kicks.qorcoll",
                  file_list("Kicks", R"("Kick Hard.wav", "kick_soft.wav", "Snare.aif", "mystery.xyz", "it's.wav")"));
        user_file("Loops.qorcoll", R"({"name": "Loops", "type": "query", "contents": ["loop"]})");
        package("Tools", {{"Tools.qorcoll", file_list("Tools", R"("tool.qorpat")")}});
        factory(R"({"collections": [{"name": "Factory", "type": "filelist", "contents": ["a.wav"]}]})");
        // A name of another case comes first in the index: it lends the
        // member no kind.
        add_rows({{"KICK HARD.WAV", "/u/other", "moviefile"},
                  {"Kick Hard.wav", "/u/drums", "audiofile"},
                  {"kick_soft.wav", "/u/drums", "audiofile"},
                  {"Snare.aif", "/u/drums", "audiofile"},
                  {"it's.wav", "/u/drums", "audiofile"},
                  {"drum loop.wav", "/u/loops", "audiofile"},
                  {"loop.qorpat", "/u/patches", "patcher"},
                  {"tool.qorpat", "/pk", "patcher"}});
        browsercategories_initclass();
        model = browsermodel_new();
        window = owner_window_new();
        // A new name space for each test makes the registry build a new owner. With a fixed name
        // the lookup would return the owner of an earlier test, together with its tabs.
        ns = gensym(("collections_ns" + std::to_string(++serial)).c_str());
        owner = categoryowner_lookup(gensym("browsecollections"), ns);
        ASSERT_NE(owner, nullptr);
    }
    // The window and the model go while the index is still open. The owner is not freed here,
    // because the registry still holds it under its name space.
    void TearDown() override {
        object_free(window);
        object_free(model);
        qor::index::close();
        CollectionPlaces::TearDown();
    }
    // Sends the model the request that makes the owner read its collections. The tests call it
    // before they look at tabs, and again after a close.
    void show() { object_method(model, gensym("basequery"), gensym("browsecollections"), ns); }
    std::vector<std::string> tabs() { return tab_labels(owner); }
    // The model's results for a tab and a search text: "file|kind|path".
    std::vector<std::string> search(qlong tab, const char *text) {
        dictionary *extra = nullptr;
        // The owner itself says what selects a tab, so the search below goes the same way as a
        // click on it, and a tab past the end can be tried too.
        object_method(owner, gensym("ouc_dictionary"), tab, 0L, &extra);
        dictionary *q = dictionary_new();
        dictionary_appendsym(q, gensym("category"), gensym("browsecollections"));
        dictionary_appendsym(q, gensym("text"), gensym(text));
        dictionary_appendsym(q, gensym("classnamespace"), ns);
        // The selection travels inside the query and is not freed on its own here; tests that only
        // look at one free it themselves.
        dictionary_appenddictionary(q, gensym("extra"), reinterpret_cast<object *>(extra));
        object_method(model, gensym("query"), q);
        // Freed before the model evaluates, so the model must have taken what it needs during
        // "query".
        object_free(q);
        browsermodel_evaluate(model);
        // The results stay in the window after this returns, and both name_of and the details test
        // read their rows from there. Each search therefore replaces what those two see.
        window->results = browsermodel_results(model);
        std::vector<std::string> rows;
        // The loop ends at the first row that gives null, so the number of results need not be
        // known.
        for (qlong i = 0; auto *r = static_cast<dictionary *>(nth_result(window, i)); i++) {
            symbol *kind = nullptr, *display = nullptr;
            atom file;
            dictionary_getatom(r, gensym("filename"), &file);
            dictionary_getsym(r, gensym("kind"), &kind);
            dictionary_getsym(r, gensym("displayname"), &display);
            EXPECT_EQ(display, atom_getsym(&file)) << "shown by its file name";
            object *meta = nullptr;
            // Tells a missing path from an empty one. Members of a file list carry an empty path,
            // which gives "tool.qorpat|patcher|" with nothing after the last bar.
            const char *path = "<none>";
            dictionary_getdictionary(r, gensym("metadata"), &meta);
            dictionary_getstring(reinterpret_cast<dictionary *>(meta), gensym("path"), &path);
            rows.push_back(std::string(atom_getsym(&file)->name) + "|" + kind->name + "|" + path);
        }
        return rows;
    }
    // Passes "default" as the name to fall back on. The owner answers with the row's own name or
    // hands that symbol back, so getting "default" means it had nothing better. Rows refer to the
    // latest search.
    symbol *name_of(qlong row) {
        symbol *name = nullptr;
        reinterpret_cast<getname_fn>(object_getmethod(owner, gensym("getname")))(owner, &window->ob, row,
                                                                                 gensym("default"), &name);
        return name;
    }

    object *model = nullptr;
    OwnerWindow *window = nullptr;
    object *owner = nullptr;
    symbol *ns = nullptr;
    static inline int serial = 0;
};

TEST_F(CollectionsOwner, OneTabACollectionOfTheUserAndThePackages) {
    show();
    // The order of the user's two collections is not promised, so they are sorted before the
    // comparison. The package's place after them is, and it is checked by position.
    std::vector<std::string> user{tabs()[0], tabs()[1]};
    std::sort(user.begin(), user.end());
    EXPECT_EQ(user, (std::vector<std::string>{"Kicks", "Loops"}));
    EXPECT_EQ(tabs().size(), 3u) << "no tab for all collections, none for the factory's";
    EXPECT_EQ(tabs()[2], "Tools") << "the packages' come after the user's";
    dictionary *first = nullptr;
    object_method(owner, gensym("ouc_dictionary"), 0L, 0L, &first);
    symbol *category = nullptr;
    dictionary_getsym(first, gensym("category"), &category);
    EXPECT_EQ(category->name, tabs()[0]) << "the first tab selects the first collection";
    object_free(first);
    dictionary *beyond = nullptr;
    // With tabs 0 to 2, index 3 is the first one past the end. A dictionary still comes back,
    // merely empty, and the caller has to free it.
    object_method(owner, gensym("ouc_dictionary"), 3L, 0L, &beyond);
    EXPECT_EQ(dictionary_getentrycount(beyond), 0);
    object_free(beyond);
    EXPECT_TRUE(search(3, "").empty()) << "a tab that names no collection finds nothing";
    const qlong tools = 2;
    // The index places this file in "/pk", yet the path stays empty: a file list names files, not
    // places, and takes just the kind from the index.
    EXPECT_EQ(search(tools, ""), std::vector<std::string>{"tool.qorpat|patcher|"});
}

TEST_F(CollectionsOwner, AFileListsMembersMatchTheSearchTextAndCarryTheirKinds) {
    show();
    // Found by its label, because either user collection may come first.
    const qlong kicks = tabs()[0] == "Kicks" ? 0 : 1;
    struct Case {
        const char *text;
        std::vector<std::string> found;
    };
    // Results keep the order of the collection file. Matching ignores case, and two letters count
    // only at the start of a name: "KI" finds both kicks, "ic" finds nothing although it stands
    // inside them, and the longer "ick" finds both. The underscore in "_so" is taken literally.
    // "mystery.xyz" has no row in the index, so its kind is empty but it is still listed.
    const Case cases[] = {
        {"", {"Kick Hard.wav|audiofile|", "kick_soft.wav|audiofile|", "Snare.aif|audiofile|", "mystery.xyz||",
              "it's.wav|audiofile|"}},
        {"k", {"Kick Hard.wav|audiofile|", "kick_soft.wav|audiofile|"}},
        {"KI", {"Kick Hard.wav|audiofile|", "kick_soft.wav|audiofile|"}},
        {"ic", {}},
        {"ick", {"Kick Hard.wav|audiofile|", "kick_soft.wav|audiofile|"}},
        {"_so", {"kick_soft.wav|audiofile|"}},
        {"t's", {"it's.wav|audiofile|"}},
        {"XYZ", {"mystery.xyz||"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(search(kicks, c.text), c.found);
    }
    // The last case left "mystery.xyz" as row 0. Searching again without text puts "Kick Hard.wav"
    // back there for the checks that follow.
    search(kicks, "");
    EXPECT_EQ(name_of(0), gensym("default")) << "a file list's members have no folder";

    dictionary *r = static_cast<dictionary *>(nth_result(window, 0));
    const char *text = nullptr;
    // Starts at 1 so that the 0 expected below must come from the owner. It means the text stays
    // the owner's and the caller must not free it.
    char mustfree = 1;
    reinterpret_cast<details_fn>(object_getmethod(owner, gensym("makedetails")))(owner, r, &text, &mustfree);
    symbol *kind = nullptr;
    filekind_getname_fromfilename("Kick Hard.wav", FOURCC('T', 'E', 'X', 'T'), &kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(std::string(text), std::string("<b>Kick Hard.wav</b><br />") + kind->name);
    EXPECT_EQ(mustfree, 0);
    EXPECT_EQ(object_attr_getsym(owner, gensym("kind")), kind) << "the file kind becomes the owner's kind";
}

TEST_F(CollectionsOwner, AStoredSearchIsRunAndItsRowsKeepTheirFolders) {
    // Written before the owner is shown, so it is among the collections read.
    user_file("Nothing.qorcoll", R"({"name": "Nothing", "type": "query", "contents": []})");
    show();
    const std::vector<std::string> labels = tabs();
    const qlong loops = std::find(labels.begin(), labels.end(), "Loops") - labels.begin();
    const qlong nothing = std::find(labels.begin(), labels.end(), "Nothing") - labels.begin();
    // A label that is not found gives an index equal to the number of tabs. Without this check the
    // empty result below could come from a tab that does not exist.
    ASSERT_LT(nothing, qlong(labels.size()));
    EXPECT_TRUE(search(nothing, "").empty()) << "a stored search without text finds nothing";
    // The order of a stored search's rows is left open, so they are sorted first. The stored word
    // "loop" finds both files; the typed "dru" is then applied on top and leaves one.
    std::vector<std::string> found = search(loops, "");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"drum loop.wav|audiofile|/u/loops", "loop.qorpat|patcher|/u/patches"}));
    EXPECT_EQ(search(loops, "dru"), std::vector<std::string>{"drum loop.wav|audiofile|/u/loops"});
    EXPECT_EQ(name_of(0), gensym("drum loop.wav")) << "a row with a folder goes by its file name";
    // The last search left a single row, so row 5 does not exist and the fallback comes back.
    EXPECT_EQ(name_of(5), gensym("default"));
}

// Two routes lead to the same teardown. A change while the tabs are shown is only noted and acted
// on at close; a change while closed acts at once. The tab count follows: 3, still 3 after the
// write, 0 after the close, 4 when shown again, and back to 3 after the deletion.
TEST_F(CollectionsOwner, ACollectionChangeReadsTheCollectionsAgainOnceClosed) {
    show();
    ASSERT_EQ(tabs().size(), 3u);
    collection *added = collection_new(gensym("Hats"), COLLECTION_KIND_FILELIST, 0, nullptr);
    ASSERT_EQ(collection_write(added, 0), QERR_NONE); // the manager tells "modified"
    show();
    EXPECT_EQ(tabs().size(), 3u) << "kept while shown";
    object_method(owner, gensym("close"));
    EXPECT_TRUE(tabs().empty()) << "torn down on close";
    show();
    EXPECT_EQ(tabs().size(), 4u);

    object_method(owner, gensym("close"));
    ASSERT_EQ(collection_deletenamed(gensym("Hats")), QERR_NONE);
    EXPECT_TRUE(tabs().empty()) << "torn down at once while closed";
    show();
    EXPECT_EQ(tabs().size(), 3u);
    // Deleting the collection by name leaves this object in memory, so the test that made it frees
    // it.
    object_free(added);
}

} // namespace
} // namespace qor::test::owners
