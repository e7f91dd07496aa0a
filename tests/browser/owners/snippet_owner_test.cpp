// The snippet owner on a fixture index with real snippet files in the
// user's folder and a package's: which snippets each kind of patcher
// lists, the tabs of the collections holding them, the names a dragged
// snippet goes by, "Remove" of a user's and of a read-only snippet, and
// the results view it sets up.
#include "tests/browser/owners/owners_fixture.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"
#include "browser/snippets/snippet_internal.h"

#include "files/files_entries.h"

#include "support/post_capture.h"
#include "support/scoped_env.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <filesystem>

namespace qor::test::owners {
namespace {

using getname_fn = void (*)(object *, object *, qlong, symbol *, symbol **);
using menu_fn = void (*)(object *, object *, qlong, qlong *, symbol ***);
using remove_fn = void (*)(object *, object *, qlong, qlong);
using details_fn = void (*)(object *, dictionary *, const char **, char *);
using info_fn = void (*)(object *, qlong, dictionary *, const char **);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);

// A results view with the attributes the owner sets.
struct View {
    // The object header stays the first field, so the pointer from object_alloc can be used both
    // as an object and as a View.
    object ob;
    qlong itemsize, centeringmode, scalingmode;
    double imagebgcolor[4];
};
// Each attribute is tied to a field by its offset, so whatever an owner sets by attribute name can
// be read straight from the struct. The static local builds and registers the class once, on the
// first call.
qorclass *view_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("owners_test_photoview", nullptr, nullptr, sizeof(View), nullptr, 0);
        for (auto [name, at] : {std::pair{"itemsize", offsetof(View, itemsize)},
                                std::pair{"centeringmode", offsetof(View, centeringmode)},
                                std::pair{"scalingmode", offsetof(View, scalingmode)}})
            class_addattr(k, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr, qlong(at)));
        // The type and count given here have to match the field, four doubles, or a write would
        // land wrongly in the struct.
        class_addattr(k, attr_offset_array_new(gensym("imagebgcolor"), gensym("float64"), 4, 0, nullptr, nullptr,
                                               0, qlong(offsetof(View, imagebgcolor))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Each test starts with real files, index rows and collections that partly disagree, so it shows
// which of them the owner goes by. Calls go in a set order: owner() picks the name space, search()
// fills the window, and the row numbers given to menu() and remove() refer to that last search.
class SnippetOwner : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        // The preferences outlive a single test, so they are only set up when there are none yet.
        if (!simpleprefs_dictionary())
            simpleprefs_init();
        // Both folders must exist before folder() asks for their ids and before snippet() writes
        // into them, since an ofstream creates no directories.
        std::filesystem::create_directories(user_dir());
        std::filesystem::create_directories(home.full("packages/Tools/snippets"));
        user = folder("Documents/" + std::string(path_userqorfoldername()) + "/snippets");
        package = folder("packages/Tools/snippets");
        // For the plain kind only Mine and Tools should give tabs: Gone holds a deleted file,
        // Built-in only files of the installation, and Audio a snippet of another kind.
        collections = {{"Mine", {"plain.qorsnip"}},
                       {"Gone", {"gone.qorsnip"}},
                       {"Tools", {"pkg.qorsnip", "plain.qorsnip"}},
                       {"Built-in", {"builtin.qorsnip", "deeper.qorsnip"}},
                       {"Audio", {"audio.qorsnip"}}};
        // The fake calls keep a pointer to this map, not a copy, so it is a member and lasts until
        // the base TearDown removes them.
        FakeCollections::install(collections);
        categoryowner_reinitializecollections();
        // The kinds as the index writes them (compact JSON) and as older
        // writers did (a space after the colon).
        snippet("plain.qorsnip", user, nullptr, "two boxes");
        snippet("noext", user, nullptr);
        snippet("pkg.qorsnip", package, nullptr);
        snippet("audio.qorsnip", user, R"({"type":"yezaudio"})");
        snippet("video.qorsnip", user, R"({"type": "yezplivet"})");
        snippet("export.qorsnip", user, R"({"type":"welk"})");
        snippet("gone.qorsnip", user, nullptr);
        // The file had to be written by snippet() first to get its row. With only the row left, a
        // search still lists "gone", while the tabs and the Remove menu leave it out.
        std::filesystem::remove(user_dir() + "/gone.qorsnip"); // still in the index
        // The installation's snippets, in its folder and below it.
        add({{"builtin.qorsnip", "Q52:/snippets", "snippetfile"},
             {"deeper.qorsnip", "Q52:/snippets/Basics", "snippetfile"},
             {"plain.qorpat", "/u", "patcher"}});
        browsercategories_initclass();
        model = browsermodel_new();
        window = owner_window_new();
    }
    // The window only borrows the model's results, so freeing it leaves them to the model. Both go
    // before the base class closes the index.
    void TearDown() override {
        object_free(window);
        object_free(model);
        IndexFixture::TearDown();
    }
    std::string user_dir() const {
        return home.full("Documents/" + std::string(path_userqorfoldername()) + "/snippets");
    }
    // The name is relative to the temporary home. A failure is reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    int16_t folder(const std::string &name) {
        int16_t id = 0;
        EXPECT_EQ(path_frompathname(home.full(name).c_str(), &id, nullptr), QERR_NONE) << name;
        return id;
    }
    // A snippet file on disk and its row in the index.
    void snippet(const char *file, int16_t where, const char *meta, const char *desc = nullptr) {
        // Any id other than user means the package's folder, so SetUp has to fill in both ids
        // before the first snippet.
        const std::string dir = where == user ? user_dir() : home.full("packages/Tools/snippets");
        std::ofstream(dir + "/" + file) << R"({"patcher": {"snippetinfo": {}}})";
        const std::string path = qor::snippets::index_path(where);
        // The four nulls are package, typedesc, name and text. The row only points into path,
        // which is enough because add_rows copies every text before it returns.
        add({{file, path.c_str(), "snippetfile", nullptr, nullptr, nullptr, nullptr, meta, desc}});
    }
    // The owner of a name space no other test uses, unless one is named.
    object *owner(const char *name_space = nullptr) {
        // The serial gives names such as "snippet_ns1" and "snippet_ns2", so a test gets an owner
        // that carries nothing over from an earlier one. Setting ns also decides what the next
        // search() or tabs() asks about.
        ns = gensym(name_space ? name_space : ("snippet_ns" + std::to_string(++serial)).c_str());
        return categoryowner_lookup(gensym("browser_snippet"), ns);
    }
    // The model's answer for the search and tab; the window shows it.
    std::vector<std::string> search(const char *text, symbol *category = nullptr) {
        dictionary *q = dictionary_new();
        dictionary_appendsym(q, gensym("category"), gensym("browser_snippet"));
        dictionary_appendsym(q, gensym("text"), gensym(text));
        dictionary_appendsym(q, gensym("classnamespace"), ns);
        dictionary *extra = qor::owners::category_dictionary(category);
        dictionary_appenddictionary(q, gensym("extra"), reinterpret_cast<object *>(extra));
        object_method(model, gensym("query"), q);
        object_free(q);
        browsermodel_evaluate(model);
        // Borrowed from the model, and replaced by the next search. A row number is only good for
        // the latest one.
        window->results = browsermodel_results(model);
        std::vector<std::string> names;
        // The loop needs no count: nth_result gives null for the first row past the end.
        for (qlong i = 0; auto *r = static_cast<dictionary *>(nth_result(window, i)); i++) {
            symbol *display = nullptr;
            dictionary_getsym(r, gensym("displayname"), &display);
            names.emplace_back(display->name);
        }
        return names;
    }
    // The model runs its base query for ns before the tabs are asked for. Since ns belongs to the
    // latest owner() call, o has to be that owner.
    std::vector<std::string> tabs(object *o) {
        object_method(model, gensym("basequery"), gensym("browser_snippet"), ns);
        return tab_labels(o);
    }
    std::vector<std::string> menu(object *o, qlong row) {
        qlong count = -1;
        // Starts as a pointer that is not null, so the check below proves that an empty menu sets
        // it to null. The caller frees the array, but not the symbols in it.
        symbol **items = reinterpret_cast<symbol **>(1);
        reinterpret_cast<menu_fn>(object_getmethod(o, gensym("getcontextmenu")))(o, &window->ob, row, &count,
                                                                                 &items);
        std::vector<std::string> out;
        for (qlong i = 0; i < count; i++)
            out.emplace_back(items[i]->name);
        if (count == 0)
            EXPECT_EQ(items, nullptr);
        sysmem_freeptr(items);
        return out;
    }
    // Goes to the owner without asking for the menu first, so the owner has to refuse a row by
    // itself even where no "Remove" was offered.
    void remove(object *o, qlong row) {
        reinterpret_cast<remove_fn>(object_getmethod(o, gensym("contextmenu")))(o, &window->ob, row, 1);
    }

    TempFolder home{"qor_snippet_owner"};
    // Declared after home, whose dir it needs. Members are made before SetUp runs, so HOME already
    // names the temporary folder when boot() is called.
    ScopedEnv home_env{"HOME", home.dir};
    int16_t user = 0, package = 0;
    std::map<std::string, std::vector<std::string>> collections;
    object *model = nullptr;
    OwnerWindow *window = nullptr;
    symbol *ns = nullptr;
    // Static because each test gets a new fixture object; a plain member would start again at 0
    // and repeat the names.
    static inline int serial = 0;
};

// A search goes by the index alone, which is why "gone" is listed. A name space with no kind of
// its own, such as "some.other", lists the same snippets as "box".
TEST_F(SnippetOwner, EachKindOfPatcherListsItsOwnSnippetsAndNeverTheBuiltInOnes) {
    struct Case {
        const char *name_space;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"box", {"gone", "noext", "pkg", "plain"}},
        {"dsp.yez", {"audio"}},
        {"wug.yez", {"video"}},
        {"welk", {"export"}},
        {"some.other", {"gone", "noext", "pkg", "plain"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name_space);
        ASSERT_NE(owner(c.name_space), nullptr);
        EXPECT_EQ(search(""), c.listed);
    }
    object *plain = owner("box");
    EXPECT_NE(plain, owner("dsp.yez"));
    // This lookup also sets ns back to "box", which the two searches below depend on.
    EXPECT_EQ(plain, owner("box")) << "one owner a name space";
    EXPECT_EQ(search("pl"), std::vector<std::string>{"plain"});
    // None of the four names contains an underscore. Taken as an SQL LIKE wildcard it would stand
    // for any one character and list them all.
    EXPECT_EQ(search("_"), std::vector<std::string>{}) << "an underscore is no wildcard";
}

TEST_F(SnippetOwner, TabsAreTheCollectionsHoldingSnippetsThatStillExist) {
    object *o = owner();
    EXPECT_EQ(tabs(o), (std::vector<std::string>{"All", "Mine", "Tools"}))
        << "a file gone from the disk, built-in snippets and other kinds' make no tab";
    // Not null to begin with, so the null afterwards shows that the owner answered, with no
    // further statement after the one tabs() had it run.
    const categoryowner_statement *again = reinterpret_cast<categoryowner_statement *>(1);
    reinterpret_cast<basequery_fn>(object_getmethod(o, gensym("basequery")))(o, 0, &again);
    EXPECT_EQ(again, nullptr);
    dictionary *extra = nullptr;
    // Tab 2 of All, Mine, Tools, counted from 0, is Tools. The caller frees the dictionary.
    object_method(o, gensym("ouc_dictionary"), 2L, 0L, &extra);
    symbol *category = nullptr;
    dictionary_getsym(extra, gensym("category"), &category);
    EXPECT_EQ(category, gensym("Tools"));
    object_free(extra);
    EXPECT_EQ(search("", gensym("Tools")), (std::vector<std::string>{"pkg", "plain"}));
    // Has to stay the last search: it leaves "plain" as the window's only row, and the checks
    // below read row 0.
    EXPECT_EQ(search("", gensym("Mine")), std::vector<std::string>{"plain"});

    // The result of a kept row, as the browser reads it back.
    auto *r = static_cast<dictionary *>(nth_result(window, 0));
    ASSERT_NE(r, nullptr);
    dictionary *meta = nullptr;
    ASSERT_EQ(dictionary_getdictionary(r, gensym("metadata"), reinterpret_cast<object **>(&meta)), QERR_NONE);
    const char *path = nullptr, *description = nullptr;
    dictionary_getstring(meta, gensym("path"), &path);
    dictionary_getstring(meta, gensym("description"), &description);
    EXPECT_EQ(std::string(path), qor::snippets::index_path(user));
    EXPECT_STREQ(description, "two boxes");
    symbol *kind = nullptr;
    dictionary_getsym(r, gensym("kind"), &kind);
    EXPECT_EQ(kind, gensym("snippetfile"));

    symbol *name = nullptr;
    auto getname = reinterpret_cast<getname_fn>(object_getmethod(o, gensym("getname")));
    getname(o, &window->ob, 0, gensym("fallback"), &name);
    EXPECT_EQ(std::string(name->name), qor::snippets::index_path(user) + "/plain.qorsnip")
        << "a dragged snippet goes by its full name";
    // Row 7 is past the single row shown, so the name passed in comes back.
    getname(o, &window->ob, 7, gensym("fallback"), &name);
    EXPECT_EQ(name, gensym("fallback"));

    const char *text = nullptr;
    // Starts at 1, so the 0 below shows that the owner cleared it: the text is not the caller's to
    // free.
    char mustfree = 1;
    reinterpret_cast<details_fn>(object_getmethod(o, gensym("makedetails")))(o, r, &text, &mustfree);
    EXPECT_EQ(std::string(text), "<b>plain.qorsnip</b> <br />" + qor::snippets::index_path(user));
    EXPECT_EQ(mustfree, 0);
    const char *info = "unset";
    reinterpret_cast<info_fn>(object_getmethod(o, gensym("getresultinfo")))(o, 0, r, &info);
    EXPECT_EQ(info, nullptr);
}

TEST_F(SnippetOwner, OnlyTheUsersOwnSnippetsAreOfferedForRemovalAndRemoved) {
    object *o = owner();
    // Fixes the rows used below: 0 is gone, 1 noext, 2 pkg and 3 plain. It is an ASSERT because in
    // another order the removals would hit the wrong files.
    ASSERT_EQ(search(""), (std::vector<std::string>{"gone", "noext", "pkg", "plain"}));
    PostCapture posts;
    EXPECT_EQ(menu(o, 3), std::vector<std::string>{"Remove plain"});
    EXPECT_TRUE(menu(o, 2).empty()) << "a package's snippet is read-only";
    EXPECT_TRUE(menu(o, 0).empty()) << "a file that is gone is nothing to remove";
    EXPECT_TRUE(menu(o, 9).empty());

    remove(o, 2);
    EXPECT_TRUE(std::filesystem::exists(home.full("packages/Tools/snippets/pkg.qorsnip")));
    EXPECT_TRUE(posts.contains("pkg.qorsnip: a snippet outside the user's snippet folder is not removed"));
    remove(o, 9); // no such row: nothing happens
    remove(o, 3);
    EXPECT_FALSE(std::filesystem::exists(user_dir() + "/plain.qorsnip"));
    EXPECT_TRUE(std::filesystem::exists(user_dir() + "/noext"));

    // Results the browser could hold: none without a folder, nor one that
    // climbs out of the user's folder, is removed.
    struct Shown {
        const char *file;
        std::string path;
    };
    // The first row gets no metadata at all, though noext does exist in the user's folder. The
    // second path begins with the user's folder as text, but its three steps up lead out through
    // Documents to the home folder and down to the package's real file.
    const Shown shown_rows[] = {{"noext", ""},
                                {"pkg.qorsnip", user_dir() + "/../../../packages/Tools/snippets"}};
    atomarray *rows = atomarray_new(0, nullptr);
    // The array owns its row dictionaries and is itself handed to shown, so freeing shown at the
    // end releases everything.
    atomarray_flags(rows, ATOMARRAY_OWNS_OBJECTS);
    for (const Shown &r : shown_rows) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("filename"), gensym(r.file));
        if (!r.path.empty()) {
            dictionary *meta = dictionary_new();
            dictionary_appendstring(meta, gensym("path"), r.path.c_str());
            dictionary_appenddictionary(d, gensym("metadata"), reinterpret_cast<object *>(meta));
        }
        atom a;
        atom_setobj(&a, d);
        atomarray_appendatom(rows, &a);
    }
    dictionary *shown = dictionary_new();
    dictionary_appendatomarray(shown, gensym("results"), reinterpret_cast<object *>(rows));
    window->results = shown;
    for (qlong row : {0L, 1L}) {
        SCOPED_TRACE(shown_rows[row].file);
        EXPECT_TRUE(menu(o, row).empty());
        remove(o, row);
    }
    EXPECT_TRUE(std::filesystem::exists(user_dir() + "/noext"));
    EXPECT_TRUE(std::filesystem::exists(home.full("packages/Tools/snippets/pkg.qorsnip")));
    // Cleared before shown is freed, so the window is not left pointing at freed results.
    window->results = nullptr;
    object_free(shown);
}

TEST_F(SnippetOwner, TheResultsViewAndItsLabels) {
    dictionary *prefs = simpleprefs_dictionary();
    // A stored class would replace the default, so the entry goes before the owner is made.
    dictionary_deleteentry(prefs, gensym("snippet_categoryowner_resultsclass"));
    object *o = owner();
    EXPECT_EQ(object_attr_getsym(o, gensym("results_classname")), gensym("photogrid"));
    auto *view = static_cast<View *>(object_alloc(view_class()));
    // None of the expected values is -1, so even the expected 0 for centeringmode must have been
    // written by the owner.
    view->itemsize = view->centeringmode = view->scalingmode = -1;
    object_method(o, gensym("results_customize"), view);
    EXPECT_EQ((std::vector<qlong>{view->itemsize, view->centeringmode, view->scalingmode}),
              (std::vector<qlong>{120, 0, 1}));
    EXPECT_EQ(std::vector<double>(view->imagebgcolor, view->imagebgcolor + 4), (std::vector<double>{1, 1, 1, 1}));
    object_free(view);
    symbol *first = nullptr, *second = nullptr;
    object_method(o, gensym("viewcontrol"), &first, &second);
    EXPECT_EQ(first, gensym("View by Preview"));
    EXPECT_EQ(second, gensym("View by Name"));
    // Closing the owner stores its class in the preferences. The owner() call below uses a new
    // name space and still starts with "results", so the choice is shared between name spaces.
    object_attr_setsym(o, gensym("results_classname"), gensym("results"));
    object_method(o, gensym("close"));
    symbol *stored = nullptr;
    dictionary_getsym(prefs, gensym("snippet_categoryowner_resultsclass"), &stored);
    EXPECT_EQ(stored, gensym("results"));
    EXPECT_EQ(object_attr_getsym(owner(), gensym("results_classname")), gensym("results"));
    // The preferences last beyond this test, so the entry is taken out again to keep the default
    // for the others.
    dictionary_deleteentry(prefs, gensym("snippet_categoryowner_resultsclass"));
}

} // namespace
} // namespace qor::test::owners
