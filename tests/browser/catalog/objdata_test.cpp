/*
** tests/browser/catalog/objdata_test.cpp
** The object catalogue: a main file and two package files (the first
** definition wins, an unreadable package file told), the filing table,
** entries of the wrong shape passed over, objects added to categories,
** badges, the filter with a name test and with query kinds, the order
** lists walk, and the shipped file naming registered classes only.
*/
#include "browser/catalog/objdata.h"

#include "patcher/prototypes/prototypes_hooks.h"
#include "runtime/application/application_hooks.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Checks the object catalogue by writing small JSON files into temporary folders, loading them and
// comparing what the objdata functions answer. The fixture replaces the hook that lists package
// folders, so a test fills g_packages first and then calls read(), which writes the main file and
// loads both. The catalogue and the hooks belong to the whole process, which is why tear-down
// restores the one and clears the other. The filter tests add a callback that logs its calls and
// fake query-kind objects, while the last test loads the shipped file against the really
// registered classes.
extern "C" void jpatcher_api_init(void);
extern "C" void internals_initclass(void);

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Equal texts give the same symbol, so the tests can compare symbols by pointer.
symbol *s(const char *t) { return gensym(t); }

// A folder that cannot be resolved is reported without ending the test, which then carries on with
// the id as it stands.
int16_t folder_id(const std::string &folder) {
    int16_t id = 0;
    EXPECT_EQ(path_frompathname((folder + "/").c_str(), &id, nullptr), 0) << folder;
    return id;
}

// Global because the hook is a plain function pointer and has no argument through which a test
// could pass its own list.
std::vector<int16_t> g_packages;

// Takes the place of the createsubpathlist hook. It answers only for "interfaces"; for another
// name, or with no packages set, it returns 0 and leaves *paths untouched.
qlong package_folders(const char *name, qlong, int16_t **paths) {
    if (std::strcmp(name, "interfaces") != 0 || g_packages.empty())
        return 0;
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(g_packages.size() * sizeof(int16_t))));
    // The caller gets a copy in sysmem memory, so g_packages keeps its own storage. The size here
    // is in bytes, but the return value counts folders: two packages copy 4 bytes and return 2.
    std::memcpy(*paths, g_packages.data(), g_packages.size() * sizeof(int16_t));
    return qlong(g_packages.size());
}

// An entry without a name becomes "?" rather than being dropped, so the result keeps one element
// for each entry.
std::vector<std::string> names(const std::vector<dictionary *> &entries) {
    std::vector<std::string> out;
    for (dictionary *d : entries) {
        symbol *name = nullptr;
        dictionary_getsym(d, s("name"), &name);
        out.push_back(name ? name->name : "?");
    }
    return out;
}

std::vector<std::string> texts(const std::vector<symbol *> &symbols) {
    std::vector<std::string> out;
    for (symbol *x : symbols)
        out.push_back(x->name);
    return out;
}

// Gives -1 for an unknown object or one without flags, which keeps both apart from a real flags
// value of 0.
qlong flags_of(const char *name) {
    qlong flags = -1;
    if (dictionary *d = objdata_getobject(s(name)))
        dictionary_getlong(d, s("flags"), &flags);
    return flags;
}

// Gives "-" when the object, the key or the symbol is missing. An empty text comes back as "", so
// a test can tell "present but empty" from "absent".
std::string sym_of(const char *name, const char *key) {
    symbol *value = nullptr;
    dictionary *d = objdata_getobject(s(name));
    return d && dictionary_getsym(d, s(key), &value) == QERR_NONE && value ? value->name : "-";
}

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        // The whole hook table is copied before one member is replaced, so tear-down can put
        // everything back with a single assignment.
        saved_ = qor::prototypes_hooks();
        qor::prototypes_hooks().createsubpathlist = package_folders;
        g_packages.clear();
    }
    void TearDown() override {
        qor::prototypes_hooks() = saved_;
        g_packages.clear();
        objdata_clear();
    }
    // Each call overwrites the main file in the same folder, then returns the loader's own answer:
    // 0 for success, -1 when there is no usable main file.
    qlong read(const std::string &json) {
        main.put("obj-qlookup.json", json);
        return objdata_readfrom("obj-qlookup.json", folder_id(main.dir));
    }
    TempFolder main{"qor_catalogue"};
    qor::PrototypesHooks saved_{};
};

TEST_F(Catalogue, TheMainFileWinsOverPackagesInListOrderAndAnUnreadablePackageFileIsTold) {
    TempFolder first{"qor_catalogue_p1"}, second{"qor_catalogue_p2"};
    first.put("obj-qlookup.json", R"({"metro": {"category": ["Packaged"]},
                                       "tapin": {"category": ["Delay"], "digest": "first"}})");
    // Cut off in the middle of an entry, so it cannot be parsed.
    first.put("broken-obj-qlookup.json", "{\"x\": ");
    // This name does not end in "obj-qlookup.json" as the other package files do, so its entry
    // must not turn up in the catalogue.
    first.put("unrelated.json", R"({"never": {"category": ["Read"]}})");
    second.put("more-obj-qlookup.json", R"({"tapin": {"category": ["Other"], "digest": "second"},
                                             "tapout": {"category": ["Delay"]}})");
    // Well-formed JSON, but an array where a dictionary is needed.
    second.put("list-obj-qlookup.json", R"([1, 2])");
    // Must be set before read(), because the load asks the hook for the folders. The order here is
    // the order of precedence.
    g_packages = {folder_id(first.dir), folder_id(second.dir)};
    PostCapture posts;
    ASSERT_EQ(read(R"({"metro": {"category": ["Timing"], "digest": "Output bangs"}})"), 0);
    // The main file's metro replaces the package's one as a whole: the categories are not merged,
    // so "Packaged" stays empty.
    EXPECT_EQ(objdata_categorymembers(s("Timing")), std::vector<symbol *>{s("metro")});
    EXPECT_TRUE(objdata_categorymembers(s("Packaged")).empty());
    const char *digest = "";
    dictionary_getstring(objdata_getobject(s("tapin")), s("digest"), &digest);
    EXPECT_STREQ(digest, "first");
    // Precedence works entry by entry, not file by file: the second package loses its tapin but
    // still contributes tapout.
    EXPECT_EQ(texts(objdata_categorymembers(s("Delay"))), (std::vector<std::string>{"tapin", "tapout"}));
    EXPECT_FALSE(objdata_getobject(s("never")));
    // A package file that is not a dictionary counts as unreadable too.
    for (const char *file : {"broken-obj-qlookup.json", "list-obj-qlookup.json"})
        EXPECT_EQ(posts.count(std::string("objdata_init: error reading dictionary ") + file,
                              POST_KIND_ERROR),
                  1u)
            << file;
}

TEST_F(Catalogue, AMissingOrUnreadableMainFileLeavesNoCatalogue) {
    struct Case {
        const char *text; // null: no file
        bool told;
    } cases[] = {{nullptr, false}, {"{\"metro\": ", true}, {"[\"metro\"]", true}};
    for (const Case &c : cases) {
        // Clears away what an earlier case wrote, so that the null case really runs without a
        // file.
        std::remove(main.full("obj-qlookup.json").c_str());
        PostCapture posts;
        // The null case goes round read(), which would create the file.
        const qlong answer = c.text ? read(c.text)
                                    : objdata_readfrom("obj-qlookup.json", folder_id(main.dir));
        EXPECT_EQ(answer, -1);
        // The message appears only for a file that exists but cannot be used; a missing file gives
        // the same -1 silently.
        EXPECT_EQ(posts.contains("no obj-qlookup.json in your interfaces folder"), c.told)
            << (c.text ? c.text : "missing");
        // With no catalogue loaded, the calls must still answer: 0 for membership, null for the
        // filter, and no effect for an addition.
        EXPECT_EQ(objdata_ismemberofcategory(s("metro"), s("Timing")), 0);
        EXPECT_EQ(objdata_performfilter([](void *, symbol *, symbol *, qlong, symbol *) -> qlong { return 1; },
                                        nullptr, 0, 0, nullptr),
                  nullptr);
        objdata_addobjecttocategory(s("metro"), s("Timing")); // nothing to add to
    }
}

TEST_F(Catalogue, FilingCompletesEachEntryAndFilesItUpToUnlisted) {
    PostCapture posts;
    ASSERT_EQ(read(R"({
        "biquad~": {"category": ["Audio", "Unlisted", "Filters"]},
        "wug.movie": {"category": ["Plivet Tools"]},
        "zdp.gen": {"category": ["Zdp"]},
        "Button": {"palette": {"category": ["Basic", "Interface"], "action": "bang",
                               "pic": "button.png"}},
        "slider": {"palette": {"category": ["Interface"], "caption": "Slider"}},
        "apple": {"category": ["Interface", "", 7]},
        "plain": {"digest": "no categories at all"}
    })"),
              0);
    // The entries with a palette have flag 1 and always get a caption: slider brings its own,
    // while Button has none and falls back to its object name. The entries without a palette get
    // no caption at all.
    struct Row {
        const char *name;
        qlong flags;
        const char *caption, *action, *pic;
    } rows[] = {
        {"biquad~", 8, "-", "-", "-"},     {"wug.movie", 16, "-", "-", "-"},
        {"zdp.gen", 8, "-", "-", "-"},     {"Button", 1, "Button", "bang", "button.png"},
        {"slider", 1, "Slider", "-", "-"}, {"apple", 0, "-", "-", "-"},
        {"plain", 0, "-", "-", "-"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(sym_of(r.name, "name"), r.name);
        EXPECT_EQ(flags_of(r.name), r.flags);
        EXPECT_EQ(sym_of(r.name, "palette_caption"), r.caption);
        EXPECT_EQ(sym_of(r.name, "palette_action"), r.action);
        EXPECT_EQ(sym_of(r.name, "pic"), r.pic);
    }
    EXPECT_EQ(texts(objdata_categorymembers(s("Audio"))), std::vector<std::string>{"biquad~"});
    // biquad~ lists "Audio", "Unlisted", "Filters". Filing stops at "Unlisted", so neither that
    // name nor the one after it gains a member.
    EXPECT_TRUE(objdata_categorymembers(s("Filters")).empty());
    EXPECT_TRUE(objdata_categorymembers(s("Unlisted")).empty());
    // Case does not order the lists.
    EXPECT_EQ(texts(objdata_categorymembers(s("Interface"))),
              (std::vector<std::string>{"apple", "Button", "slider"}));
    // Once for the empty string and once for the number 7. Neither stops apple from being filed
    // under "Interface".
    EXPECT_EQ(posts.count("apple has an empty category", PostCapture::kSystemLog), 2u);
    EXPECT_EQ(objdata_ismemberofcategory(s("slider"), s("Interface")), 1);
    EXPECT_EQ(objdata_ismemberofcategory(s("slider"), s("Basic")), 0);
    // Other modules find two of the functions by name.
    EXPECT_EQ(reinterpret_cast<void *>(s("objdata_ismemberofcategory")->thing),
              reinterpret_cast<void *>(objdata_ismemberofcategory));
    EXPECT_EQ(reinterpret_cast<void *>(s("objdata_getcategorybadge")->thing),
              reinterpret_cast<void *>(objdata_getcategorybadge));
}

TEST_F(Catalogue, EntriesOfTheWrongShapeArePassedOverOneByOne) {
    PostCapture posts;
    ASSERT_EQ(read(R"({
        "good": {"category": ["Basic"]},
        "notdict": 5,
        "catstring": {"category": "Basic"},
        "palstring": {"palette": "Basic"},
        "palcat": {"palette": {"category": {"a": 1}}},
        "caption": {"palette": {"category": ["Basic"], "caption": 12}},
        "digest": {"category": ["Basic"], "digest": ["a"]},
        "emptytexts": {"palette": {"category": ["Basic"], "caption": ""}, "digest": ""},
        "after": {"category": ["Basic"]}
    })"),
              0);
    // An empty text is a text, unlike a number that reads as none.
    EXPECT_EQ(texts(objdata_categorymembers(s("Basic"))),
              (std::vector<std::string>{"after", "emptytexts", "good"}));
    EXPECT_EQ(sym_of("emptytexts", "palette_caption"), "");
    // A single bad field costs the whole entry, even beside a valid category as in "caption" and
    // "digest". Each costs one error post, and reading goes on to "after".
    for (const char *name : {"notdict", "catstring", "palstring", "palcat", "caption", "digest"}) {
        EXPECT_FALSE(objdata_getobject(s(name))) << name;
        EXPECT_EQ(posts.count(std::string("the entry of ") + name + " is skipped", POST_KIND_ERROR), 1u)
            << name;
    }
}

TEST_F(Catalogue, AddingToACategoryNeedsAKnownObjectAndCategoryAndFilesTwiceWhenAskedTwice) {
    ASSERT_EQ(read(R"({"metro": {"category": ["Timing"]},
                       "button": {"palette": {"category": ["Interface"]}},
                       "delay": {"category": ["Timing"]}})"),
              0);
    // Through the application's message, as a start file sends it.
    ASSERT_EQ(qor::application_hooks().objdata_addobjecttocategory, objdata_addobjecttocategory);
    qor::application_hooks().objdata_addobjecttocategory(s("button"), s("Timing"));
    // An unknown object is ignored, and an unknown category is not created by adding to it.
    objdata_addobjecttocategory(s("nosuch"), s("Timing"));
    objdata_addobjecttocategory(s("metro"), s("NoSuchCategory"));
    EXPECT_TRUE(objdata_categorymembers(s("NoSuchCategory")).empty());
    EXPECT_EQ(texts(objdata_categorymembers(s("Timing"))),
              (std::vector<std::string>{"button", "delay", "metro"}));
    // delay is already a member, and the member list does not weed out duplicates.
    objdata_addobjecttocategory(s("delay"), s("Timing"));
    EXPECT_EQ(texts(objdata_categorymembers(s("Timing"))),
              (std::vector<std::string>{"button", "delay", "delay", "metro"}));
    // The palette's own list grows, so a filter files it there too.
    object *palette = nullptr, *array = nullptr;
    ASSERT_EQ(dictionary_getdictionary(objdata_getobject(s("button")), s("palette"), &palette), 0);
    ASSERT_EQ(dictionary_getatomarray(reinterpret_cast<dictionary *>(palette), s("category"), &array), 0);
    // "Interface" from the file plus the added "Timing".
    EXPECT_EQ(atomarray_getsize(reinterpret_cast<atomarray *>(array)), 2);
    objdata_table *all = objdata_performfilter(
        [](void *, symbol *, symbol *, qlong, symbol *) -> qlong { return 1; }, nullptr, 0, 0, nullptr);
    ASSERT_TRUE(all && all->find(s("Timing")));
    // The filter's record holds delay once, although the member list above has it twice.
    EXPECT_EQ(names(all->find(s("Timing"))->entries), (std::vector<std::string>{"button", "delay", "metro"}));
    // The table a filter returns belongs to the caller.
    delete all;
}

TEST_F(Catalogue, BadgesAreNoneUntilSetAndASecondReplacesTheFirst) {
    ASSERT_EQ(read(R"({"metro": {"category": ["Timing"]}})"), 0);
    EXPECT_EQ(objdata_getcategorybadge(s("Timing")), nullptr);
    ASSERT_EQ(qor::application_hooks().objdata_setcategorybadge, objdata_setcategorybadge);
    objdata_setcategorybadge(s("Timing"), s("new"));
    // A badge can be set for a category that the catalogue does not contain.
    objdata_setcategorybadge(s("Unknown"), s("beta"));
    EXPECT_EQ(objdata_getcategorybadge(s("Timing")), s("new"));
    objdata_setcategorybadge(s("Timing"), s("updated"));
    EXPECT_EQ(objdata_getcategorybadge(s("Timing")), s("updated"));
    EXPECT_EQ(objdata_getcategorybadge(s("Unknown")), s("beta"));
}

// A query kind as the browser's owners make them: rows of names and a
// second value each, and a label.
struct FakeKind {
    // Has to stay the first member, since the object system and the casts below treat a pointer to
    // the struct as a pointer to its object header.
    object ob;
    const char *label;
    // Borrowed from the test, so the vector must live as long as the kind is queried.
    std::vector<const char *> *rows;
};

// Hands over two newly allocated parallel arrays: element i of both describes row i. The second
// symbol reaches the callback as the role and ends up in the row's "rolename".
void *kind_execute(FakeKind *x, qlong *count, symbol ***names, symbol ***seconds) {
    *count = qlong(x->rows->size());
    *names = static_cast<symbol **>(sysmem_newptr(*count * qlong(sizeof(symbol *))));
    *seconds = static_cast<symbol **>(sysmem_newptr(*count * qlong(sizeof(symbol *))));
    for (qlong i = 0; i < *count; i++) {
        (*names)[i] = s((*x->rows)[size_t(i)]);
        (*seconds)[i] = s("patcher");
    }
    return nullptr;
}
void *kind_getlabel(FakeKind *x, symbol **label) {
    *label = s(x->label);
    return nullptr;
}

FakeKind *fake_kind(const char *label, std::vector<const char *> *rows) {
    // The static initialiser registers the class on the first call only; later kinds share it.
    static qorclass *c = [] {
        qorclass *k = class_new("objdata_test_kind", nullptr, nullptr, sizeof(FakeKind), nullptr, 0);
        // ATOM_CANT lets the method take raw pointers, which it needs to write its results through
        // them.
        class_addmethod(k, reinterpret_cast<method>(kind_execute), "execute", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(kind_getlabel), "getlabel", ATOM_CANT, 0);
        return k;
    }();
    auto *x = static_cast<FakeKind *>(object_alloc(c));
    x->label = label;
    x->rows = rows;
    return x;
}

struct Seen {
    std::string text;
    std::vector<std::string> calls;
};

// Logs the call before testing the name, so refused names are recorded too. A null digest or role
// is logged as empty text, giving "Metronome||1|object". The match is a case-sensitive substring
// test.
qlong contains(void *data, symbol *name, symbol *digest, qlong flags, symbol *role) {
    auto *seen = static_cast<Seen *>(data);
    seen->calls.push_back(std::string(name->name) + "|" + (digest ? digest->name : "") + "|" +
                          std::to_string(flags) + "|" + (role ? role->name : ""));
    return std::strstr(name->name, seen->text.c_str()) != nullptr;
}

TEST_F(Catalogue, TheFilterFilesAdmittedEntriesAndQueryRowsAndReleasesEmptyKinds) {
    ASSERT_EQ(read(R"({
        "metro": {"category": ["Timing"], "digest": "Output bangs"},
        "Metronome": {"palette": {"category": ["Timing", "Basic"]}},
        "delay": {"category": ["Timing"]},
        "hidden.metro": {"category": ["Audio", "Unlisted", "Later"]}
    })"),
              0);
    std::vector<const char *> patchers = {"zmetro.qorpat", "ametro.qorpat", "other.qorpat"};
    std::vector<const char *> none = {"nothing.qorpat"};
    object *kinds[] = {&fake_kind("Patchers", &patchers)->ob, &fake_kind("Empty", &none)->ob};
    // "etro" admits metro, Metronome, hidden.metro, zmetro.qorpat and ametro.qorpat, and refuses
    // delay, other.qorpat and nothing.qorpat.
    Seen seen{"etro", {}};
    objdata_table *t = objdata_performfilter(contains, &seen, OBJDATA_QUERYKIND, 2, kinds);
    ASSERT_TRUE(t);
    std::vector<std::string> order;
    for (objdata_record *r : t->sorted())
        order.push_back(r->name->name);
    // "Unlisted" itself is never a record; what follows it is filed.
    EXPECT_EQ(order, (std::vector<std::string>{"Basic", "Audio", "Later", "Patchers", "Timing"}));
    EXPECT_EQ(names(t->find(s("Timing"))->entries), (std::vector<std::string>{"metro", "Metronome"}));
    EXPECT_EQ(names(t->find(s("Patchers"))->entries),
              (std::vector<std::string>{"ametro.qorpat", "zmetro.qorpat"}));
    // Its only row was refused, so the kind leaves no record behind.
    EXPECT_FALSE(t->find(s("Empty")));
    dictionary *row = t->find(s("Patchers"))->entries[0];
    symbol *rolename = nullptr;
    qlong flags = 0;
    dictionary_getsym(row, s("rolename"), &rolename);
    dictionary_getlong(row, s("flags"), &flags);
    EXPECT_EQ(rolename, s("patcher"));
    EXPECT_EQ(flags, 2);
    // Catalogue entries are asked first, in file order, taking calls 0 to 3. Call 4 is therefore
    // the first row of the first kind, in the kind's own order and not the sorted one.
    EXPECT_EQ(seen.calls[0], "metro|Output bangs|0|object");
    EXPECT_EQ(seen.calls[1], "Metronome||1|object");
    EXPECT_EQ(seen.calls[4], "zmetro.qorpat||2|patcher");
    delete t;
    // Without the flag the kinds are not asked.
    seen.calls.clear();
    t = objdata_performfilter(contains, &seen, 0, 2, kinds);
    EXPECT_FALSE(t->find(s("Patchers")));
    // One call for each entry, not for each category: Metronome has two categories but is asked
    // about once.
    EXPECT_EQ(seen.calls.size(), 4u);
    delete t;
    for (object *k : kinds)
        object_free(k);
}

TEST_F(Catalogue, ListsWalkBasicFirstThenByteOrder) {
    objdata_table t;
    for (const char *name : {"animation", "Zdp", "Basic", "Animation", "basic", "MIDI"})
        t.record(s(name));
    std::vector<std::string> order;
    for (objdata_record *r : t.sorted())
        order.push_back(r->name->name);
    // Only the exact name "Basic" is moved to the front. The rest compare by byte, so capitals
    // precede small letters and "Zdp" comes before "animation", unlike the member lists, which
    // ignore case.
    EXPECT_EQ(order, (std::vector<std::string>{"Basic", "Animation", "MIDI", "Zdp", "animation", "basic"}));
}

TEST(ShippedCatalogue, EveryEntryNamesARegisteredBoxClassAndHasADigest) {
    qor::test::boot();
    jpatcher_api_init();
    internals_initclass(); // every folder's classes, as start-up makes them
    int16_t folder = 0;
    // The installation's interfaces folder, without reading its interface.
    ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces").c_str(), &folder, nullptr), 0);
    PostCapture posts;
    ASSERT_EQ(objdata_readfrom("obj-qlookup.json", folder), 0);
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
    dictionary *d = nullptr;
    // Read a second time as a plain dictionary, to get the keys of this file alone rather than
    // those of the loaded catalogue.
    ASSERT_EQ(dictionary_read("obj-qlookup.json", folder, &d), 0);
    ASSERT_TRUE(d);
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    // Keeps the loop below from passing merely because there was nothing to check.
    EXPECT_GT(count, 20);
    for (qlong i = 0; i < count; i++) {
        EXPECT_TRUE(class_findbyname(s("box"), keys[i])) << keys[i]->name;
        const char *digest = "";
        dictionary_getstring(objdata_getobject(keys[i]), s("digest"), &digest);
        EXPECT_TRUE(digest && *digest) << keys[i]->name;
    }
    // The key list is released through the dictionary it came from, so this has to come before the
    // dictionary is freed.
    dictionary_freekeys(d, count, keys);
    object_free(d);
    EXPECT_FALSE(objdata_palettecategories().empty());
    // This test does not use the fixture, so it has to clear the shared catalogue itself.
    objdata_clear();
}

} // namespace
