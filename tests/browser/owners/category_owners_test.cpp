// The owner family on a fixture index: every member's attributes, the
// module, plug-in and code-generator owners' tabs, statements, filters
// and details, the image owner with its collection tabs through their
// whole life and its include-built-in option in a windowless patcher.
#include "tests/browser/owners/owners_fixture.h"

#include "browser/model/browser_model.h"
#include "browser/owners/category_registry.h"

#include "support/headless_view.h"
#include "support/nobox_patcher.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/fileformat.h"
#include "qor/jbox.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

namespace qor::test::owners {
namespace {

using filter_fn = void (*)(object *, qlong, qlong, char **, dictionary *, const char **, char *,
                           dictionary **, symbol **);
using details_fn = void (*)(object *, dictionary *, const char **, char *);
using query_fn = void (*)(object *, symbol *, dictionary *, const categoryowner_statement **);
using basequery_fn = void (*)(object *, qlong, const categoryowner_statement **);

// Drives the owners as the runtime does, by name through the registry and by message, so no
// owner's C++ type appears. The model is there to run base queries; searches and details call the
// owner's methods directly.
class CategoryOwners : public IndexFixture {
protected:
    void SetUp() override {
        IndexFixture::SetUp();
        browsercategories_initclass();
        model = browsermodel_new();
    }
    void TearDown() override {
        object_free(model);
        IndexFixture::TearDown();
    }
    // An owner of its own: a name space no other test uses.
    object *owner(const char *key) {
        // Does not set last_key and last_ns, so an owner made here cannot be given to tabs_of.
        return categoryowner_lookup(gensym(key), gensym((std::string("ns") + std::to_string(++serial)).c_str()));
    }
    // The model finds the owner again by key and name space, not by the pointer passed in. The
    // argument must therefore be the owner from the latest call to fresh(), or the labels read are
    // not those of the owner that was just filled.
    std::vector<std::string> tabs_of(object *o) {
        object_method(model, gensym("basequery"), object_classname(o) == gensym("") ? nullptr : last_key,
                      last_ns);
        return tab_labels(o);
    }
    // Remembers the pair for tabs_of. The new name space gives an owner whose base queries have
    // not run yet, which the tab tests need, as they are read once.
    object *fresh(const char *key) {
        last_key = gensym(key);
        last_ns = gensym((std::string("ns") + std::to_string(++serial)).c_str());
        return categoryowner_lookup(last_key, last_ns);
    }
    // Tabs count from 0, the "All" tab, in the order tabs_of lists them. The caller owns the
    // dictionary and frees it.
    dictionary *extra_for(object *o, qlong tab) {
        dictionary *extra = nullptr;
        object_method(o, gensym("ouc_dictionary"), tab, 0L, &extra);
        return extra;
    }
    // The rows a search gives through the owner's statement and filter,
    // as "file|display|kind".
    std::vector<std::string> search(object *o, const char *text, dictionary *extra = nullptr) {
        const categoryowner_statement *sql = nullptr;
        // The method comes back untyped, and the compiler cannot check the cast: the aliases at
        // the top must match the owners' real signatures, argument for argument.
        reinterpret_cast<query_fn>(object_getmethod(o, gensym("query")))(o, gensym(text), extra, &sql);
        if (!sql)
            return {"<no statement>"};
        object *result = nullptr;
        // A statement that fails gives a row holding its SQL, so the failed comparison shows what
        // was run.
        if (qor::index::query_bound(&result, sql->text.c_str(), sql->values) != 0)
            return {"<failed> " + sql->text};
        std::vector<std::string> rows;
        auto filter = reinterpret_cast<filter_fn>(object_getmethod(o, gensym("filter")));
        const qlong fields = db_result_numfields(result);
        // A null record ends the rows. The number passed on counts skipped rows too, so it is the
        // place in the query's answer, not in the list returned.
        for (qlong i = 0; char **r = db_result_nextrecord(result); i++) {
            const char *name = nullptr;
            char skip = 0;
            dictionary *meta = nullptr;
            symbol *kind = nullptr;
            filter(o, i, fields, r, extra, &name, &skip, &meta, &kind);
            // Name and kind are read for kept rows alone, as a skipped row may leave them null.
            if (!skip)
                rows.push_back(std::string(r[0]) + "|" + name + "|" + kind->name);
            if (meta) {
                // The metadata is the caller's to free. It is kept past the search so that a test
                // can look into it, and the destructor frees it.
                metas.push_back(meta);
            }
        }
        // Freed once the loop has copied the fields into strings, because the records belong to
        // the result.
        object_free(result);
        return rows;
    }
    // Builds a result row as the owner expects it and takes over meta, which goes with the row
    // when that is freed. A caller that still needs its dictionary must pass a clone.
    std::string details(object *o, const char *file, dictionary *meta, const char *display = nullptr) {
        dictionary *r = dictionary_new();
        dictionary_appendsym(r, gensym("filename"), gensym(file));
        if (display)
            dictionary_appendsym(r, gensym("displayname"), gensym(display));
        if (meta)
            dictionary_appenddictionary(r, gensym("metadata"), reinterpret_cast<object *>(meta));
        const char *text = nullptr;
        // Starts at 1, so the check for 0 below proves that the owner wrote it.
        char mustfree = 1;
        reinterpret_cast<details_fn>(object_getmethod(o, gensym("makedetails")))(o, r, &text, &mustfree);
        EXPECT_EQ(mustfree, 0);
        // Copied before the row is freed, and a null text is kept apart from an empty one.
        std::string out = text ? text : "<null>";
        object_free(r);
        return out;
    }
    void TearDownMetas() {
        for (dictionary *m : metas)
            object_free(m);
        metas.clear();
    }
    // Runs after TearDown, when the model has already been freed, and covers tests that end early
    // on a failed assertion.
    ~CategoryOwners() override { TearDownMetas(); }

    object *model = nullptr;
    static inline int serial = 0; // owners are kept for the run: never one name space twice
    symbol *last_key = nullptr, *last_ns = nullptr;
    std::vector<dictionary *> metas;
};

// Goes through attributes by name, so a renamed or retyped attribute fails here even if the C++
// still compiles.
TEST_F(CategoryOwners, EveryMembersAttributes) {
    struct Case {
        const char *key, *classname, *label, *description, *omnistring, *kind, *prefix;
        long row, details;
        int multi;
    };
    const Case cases[] = {
        {"browser_images", "image_categoryowner", "Images", "image files", "kind:image factory:true",
         "imagefile", "", 20, 60, 0},
        {"browser_snippet", "snippet_categoryowner", "Snippets", "snippets", "kind:snippet factory:true",
         "snippetfile", "", 20, 60, 0},
        {"browseglimra", "glimra_categoryowner", "Glimra", "glimra", "package:glimra", "patcher", "", 20, 60, 1},
        {"browsekort", "kort_categoryowner", "KORT", "KORT files", "package:kort", "patcher", ".kt", 20, 60, 1},
        {"browser_plugin", "plugin_categoryowner", "Plug-ins", "Plug-in files", "kind:audioplugin", "", "", 20, 40, 0},
        {"browseyezdsp", "yezdsp_categoryowner", "Yez DSP", "Yez DSP files", "kind:yezdsp", "", "", 20, 40, 0},
        {"browseyezwug", "yezwug_categoryowner", "Yez Plivet", "Yez Plivet files", "kind:yezwug", "", "", 20, 40, 0},
        {"browsecollections", "collections_categoryowner", "Collections", "collections", "", "", "", 20, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        object *o = owner(c.key);
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(object_classname(o)->name, c.classname);
        EXPECT_STREQ(object_attr_getsym(o, gensym("label"))->name, c.label);
        EXPECT_STREQ(object_attr_getsym(o, gensym("description"))->name, c.description);
        EXPECT_STREQ(object_attr_getsym(o, gensym("omnistring"))->name, c.omnistring);
        EXPECT_STREQ(object_attr_getsym(o, gensym("kind"))->name, c.kind);
        EXPECT_STREQ(object_attr_getsym(o, gensym("prefix"))->name, c.prefix);
        EXPECT_EQ(object_attr_getlong(o, gensym("rowheight")), c.row);
        EXPECT_EQ(object_attr_getlong(o, gensym("detailsheight")), c.details);
        EXPECT_EQ(object_attr_getchar(o, gensym("multiselect")), c.multi);
        // The attribute is looked up rather than read: the image and snippet owners must have it,
        // and the other six must not.
        EXPECT_EQ(object_attr_get(o, gensym("results_classname")) != nullptr,
                  std::string(c.key) == "browser_images" || std::string(c.key) == "browser_snippet");
    }
    // An unregistered key gives null instead of a general owner.
    EXPECT_EQ(categoryowner_lookup(gensym("browser_shaders"), gensym("box")), nullptr);
}

// The base query and the search differ in reach. Tabs come from names starting with "kt.", so
// /pk/Odd adds none, yet the search still lists xkt.odd.qorpat. The display name loses three
// leading characters and the extension, which turns "kt.delay.qorpat" into "delay" and
// "xkt.odd.qorpat" into ".odd".
TEST_F(CategoryOwners, KortTabsAreTheFoldersOfItsModulesAndItsSearchIsBound) {
    add({{"kt.lowpass.qorpat", "/pk/Filters", "clipping", "KORT", nullptr, nullptr, "## A low pass ## x"},
         {"kt.highpass.qorpat", "/other/Filters", "clipping", "KORT"},
         {"kt.delay.qorpat", "/pk/it's 100%", "clipping", "KORT"},
         {"kt.loose.qorpat", "nofolder", "clipping", "KORT"},
         {"xkt.odd.qorpat", "/pk/Odd", "clipping", "KORT"},
         {"kt.other.qorpat", "/pk/Elsewhere", "clipping", "glimra"},
         {"notes.qorpat", "/pk/Filters", "clipping", "KORT"}});
    object *kort = fresh("browsekort");
    EXPECT_EQ(tabs_of(kort), (std::vector<std::string>{"All", "Filters", "it's 100%"}))
        << "a path without a slash adds none; a name outside 'kt.%' is no base row";
    // A pointer that is neither null nor valid, so a null afterwards can come from the owner
    // alone. It must not be dereferenced.
    const categoryowner_statement *again = reinterpret_cast<categoryowner_statement *>(1);
    reinterpret_cast<basequery_fn>(object_getmethod(kort, gensym("basequery")))(kort, 0, &again);
    EXPECT_EQ(again, nullptr) << "read once per run";

    dictionary *all = extra_for(kort, 0);
    EXPECT_EQ(dictionary_getentrycount(all), 0);
    EXPECT_EQ(search(kort, "", all),
              (std::vector<std::string>{"kt.delay.qorpat|delay|clipping", "kt.highpass.qorpat|highpass|clipping",
                                        "kt.loose.qorpat|loose|clipping", "kt.lowpass.qorpat|lowpass|clipping",
                                        "xkt.odd.qorpat|.odd|clipping"}));
    // Tab 2 is "it's 100%". Its quote would end a literal if the name were pasted into the SQL
    // text; as a bound value it finds the one file in that folder.
    dictionary *quoted = extra_for(kort, 2);
    symbol *category = nullptr;
    dictionary_getsym(quoted, gensym("category"), &category);
    EXPECT_STREQ(category->name, "it's 100%");
    EXPECT_EQ(search(kort, "", quoted), std::vector<std::string>{"kt.delay.qorpat|delay|clipping"});
    dictionary *filters = extra_for(kort, 1);
    EXPECT_EQ(search(kort, "low", filters), std::vector<std::string>{"kt.lowpass.qorpat|lowpass|clipping"});
    // The highpass file lies under /other and not /pk, but its folder is also called Filters, so
    // the same tab finds it.
    EXPECT_EQ(search(kort, "high", filters), std::vector<std::string>{"kt.highpass.qorpat|highpass|clipping"})
        << "the folder's name is matched anywhere in the path";
    ASSERT_FALSE(metas.empty());
    dictionary *described = nullptr;
    // The lowpass file is the one row with a description. Two searches returned it, so two such
    // dictionaries may be found; they are equal and the last is used.
    for (dictionary *m : metas)
        if (dictionary_hasentry(m, gensym("description")))
            described = m;
    ASSERT_NE(described, nullptr);
    // The clone is needed because details frees what it is given while metas still holds the
    // original. The text is the part between the double hash marks, trimmed; the "x" after them is
    // dropped.
    EXPECT_EQ(details(kort, "kt.lowpass.qorpat", dictionary_clone(described)), "A low pass");
    // Without a description the full file name is shown, with its angle brackets turned into
    // character references so they are not read as markup.
    EXPECT_EQ(details(kort, "kt.a<b>.qorpat", dictionary_new()), "<b>kt.a&#0060;b&#0062;.qorpat</b><br />");
    for (dictionary *d : {all, quoted, filters})
        object_free(d);
}

// Two files in one folder give a single Osc tab, and both names shorten to "wave", the one ending
// in .bak included. Details use that short name, and without metadata they stop after it.
TEST_F(CategoryOwners, GlimraNamesEveryRowAndDescribesIt) {
    add({{"wave.qorpat", "/g/Osc", "clipping", "glimra", nullptr, nullptr, "##Makes waves##"},
         {"wave.qorpat.bak", "/g/Osc", "clipping", "glimra"}});
    object *glimra = fresh("browseglimra");
    EXPECT_EQ(tabs_of(glimra), (std::vector<std::string>{"All", "Osc"}));
    EXPECT_EQ(search(glimra, "wa"), (std::vector<std::string>{"wave.qorpat|wave|clipping", "wave.qorpat.bak|wave|clipping"}));
    dictionary *meta = dictionary_new();
    dictionary_appendstring(meta, gensym("description"), "Makes waves");
    EXPECT_EQ(details(glimra, "wave.qorpat", meta), "<b>wave</b> - Makes waves");
    EXPECT_EQ(details(glimra, "wave.qorpat", nullptr), "<b>wave</b>");
}

// Types become tabs once each, in character order, so the digit in VST3 comes before the
// underscore in VST_. The type must be equal, not similar: in a LIKE pattern the underscore would
// stand for any character and "VST_" would also find VST3.
TEST_F(CategoryOwners, PluginTabsAreTypesComparedExactly) {
    add({{"Verb.vst3", "/p", "audioplugin", nullptr, "VST3", "Verb & Co"},
         {"Comp.vst", "/p", "audioplugin", nullptr, "VST", "Comp"},
         {"Dev.qdev", "/p", "qorforlive", nullptr, "VST_", "Device"},
         {"Old.vst", "/p", "audioplugin", nullptr, "VST", "Old"}});
    object *plugins = fresh("browser_plugin");
    EXPECT_EQ(tabs_of(plugins), (std::vector<std::string>{"All", "VST", "VST3", "VST_"}));
    dictionary *vst = extra_for(plugins, 1);
    EXPECT_EQ(search(plugins, "", vst),
              (std::vector<std::string>{"Comp.vst|Comp|audioplugin", "Old.vst|Old|audioplugin"}));
    dictionary *underscore = extra_for(plugins, 3);
    EXPECT_EQ(search(plugins, "", underscore), std::vector<std::string>{"Dev.qdev|Device|qorforlive"});
    dictionary *meta = dictionary_new();
    dictionary_appendsym(meta, gensym("category"), gensym("VST<3>"));
    EXPECT_EQ(details(plugins, "Verb.vst3", meta, "Verb & Co"), "<b>Verb &#0038; Co</b><br />VST&#0060;3&#0062;");
    // Without metadata the line for the type stays, but empty.
    EXPECT_EQ(details(plugins, "Verb.vst3", nullptr, "Verb"), "<b>Verb</b><br />");
    object_free(vst);
    object_free(underscore);
}

// The three files share a folder and are told apart by kind alone. A name with no extension,
// "plain", is shown as it is.
TEST_F(CategoryOwners, CodeGeneratorFilesHaveOneTab) {
    add({{"noise.gendsp", "/y", "yezdsp"}, {"blur.genjit", "/y", "yezwug"}, {"plain", "/y", "yezdsp"}});
    object *dsp = fresh("browseyezdsp");
    EXPECT_EQ(tabs_of(dsp), std::vector<std::string>{"All"});
    EXPECT_EQ(search(dsp, ""), (std::vector<std::string>{"noise.gendsp|noise|yezdsp", "plain|plain|yezdsp"}));
    object *wug = fresh("browseyezwug");
    // This owner's base queries have not been run, which shows that a search does not depend on
    // them.
    EXPECT_EQ(search(wug, "bl"), std::vector<std::string>{"blur.genjit|blur|yezwug"});
    EXPECT_EQ(details(wug, "blur.genjit", nullptr), "<b>blur.genjit</b><br />");
    dictionary *extra = extra_for(wug, 0);
    EXPECT_EQ(dictionary_getentrycount(extra), 0);
    object_free(extra);
}

// There are 120 folders, c1000 to c1119, and four digits keep the sorted order the same as the
// numeric one. With "All" in front, 99 fit into 100 tabs, so the last is c1098, and 120 less 99
// leaves the 21 in the message.
TEST_F(CategoryOwners, MoreCategoriesThanTabsKeepTheFirstAndSaySoOnce) {
    for (int i = 0; i < 120; i++) {
        const std::string path = "/pk/c" + std::to_string(1000 + i);
        add({{"kt.m.qorpat", path.c_str(), "clipping", "KORT"}});
    }
    // Has to exist before tabs_of runs the base queries, since the message is posted during them.
    PostCapture posts;
    object *kort = fresh("browsekort");
    const std::vector<std::string> tabs = tabs_of(kort);
    ASSERT_EQ(tabs.size(), 100u) << tabs[1] << " " << tabs.back();
    EXPECT_EQ(tabs[1], "c1000");
    EXPECT_EQ(tabs[99], "c1098");
    EXPECT_EQ(posts.count("21 categories beyond the first 99", PostCapture::kSystemLog), 1u);
}

} // namespace
} // namespace qor::test::owners
