// What the rest of the system asks of the packages: the folders of a name
// in the enabled packages through the query and its two hook slots, the
// files of a suffix in them, enabling, disabling and forgetting with the
// preference file, the active domain, and the "packages" object.
#include "tests/projects/packages/package_fixture.h"

#include "patcher/prototypes/prototypes_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/packages.h"
#include "qor/sysmem.h"

#include <cstdint>

namespace qor::test::packages {
namespace {

// Lays out three packages under the primary root, "alpha", "Beta" and "Off", with "Off" disabled
// in the preference file, and builds the table from them. The tests then ask for folders,
// contents, domains, names and reports, and compare the answers with path ids looked up from the
// same folders. Two helpers carry most of the checking: one turns a returned list into a vector
// and frees it, the other reads the preference file back as text. A test that adds a package of
// its own has to build again before it asks.
class PackageQueries : public PackageFixture {
protected:
    void SetUp() override {
        PackageFixture::SetUp();
        put(primary + "/Beta/externals/b.json", "{}");
        put(primary + "/Beta/externals/a.json", "{}");
        put(primary + "/alpha/externals/a.json", "{}");
        put(primary + "/alpha/externals/Zed.json", "{}");
        // A near miss: ".jsonx" begins with ".json", so a suffix test by prefix would let this
        // file into the contents query.
        put(primary + "/alpha/externals/a.jsonx", "{}");
        put(primary + "/Off/externals/off.json", "{}");
        // Has to be on disk before build(), since the preferences are read once. Written later,
        // "Off" would count as enabled and the lists below would hold three folders instead of
        // two.
        put(prefs_file, R"({"Off": {"enable": 0}})");
        build();
    }
    // Takes over the list and frees it, so a caller must not use it again. The ids sit in the
    // pointer slots themselves, hence the cast through intptr_t. A null list gives an empty
    // vector, the same as an empty list.
    static std::vector<int16_t> ids(linklist *list) {
        std::vector<int16_t> out;
        for (qlong i = 0; list && i < linklist_getsize(list); i++)
            out.push_back(int16_t(intptr_t(linklist_getindex(list, i))));
        if (list)
            object_free(list);
        return out;
    }
    std::string prefs_text() const {
        std::ifstream in(prefs_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PackageQueries, SubpathListsInNameOrderThroughTheQueryAndBothSlots) {
    const int16_t alpha = id_of(primary + "/alpha/externals"), beta = id_of(primary + "/Beta/externals");
    // Letter order ignores case: by bytes "Beta" would come first, as 'B' is 66 and 'a' is 97. The
    // folder of "Off" exists but is missing here because its package is disabled.
    const std::vector<int16_t> both = {alpha, beta};
    EXPECT_EQ(ids(packages_createsubpathlist("externals", 0)), both);
    const std::vector<int16_t> folders = {id_of(primary + "/alpha"), id_of(primary + "/Beta")};
    EXPECT_EQ(ids(packages_createsubpathlist(".", 0)), folders);
    // A negative flag is a path id put first, once.
    const std::vector<int16_t> first = {beta, alpha};
    EXPECT_EQ(ids(packages_createsubpathlist("externals", beta)), first);
    // A positive one puts the installation's folder first: for "." the
    // support folder.
    EXPECT_EQ(ids(packages_createsubpathlist(".", 1)).front(), path_getsupportpath());
    EXPECT_TRUE(ids(packages_createsubpathlist("nothing", 0)).empty());
    // Compared as a pointer, because ids() would turn null into the same empty vector as the line
    // above.
    EXPECT_EQ(packages_createsubpathlist("", 0), nullptr);

    int16_t *array = nullptr;
    // The slot answers the count and hands out an array that the caller frees. The count is
    // asserted, not just expected, because the next line reads two elements.
    ASSERT_EQ(qor::prototypes_hooks().createsubpathlist("externals", 0, &array), 2);
    EXPECT_EQ(std::vector<int16_t>(array, array + 2), both);
    sysmem_freeptr(array);
    qlong count = 0;
    short *shorts = nullptr;
    qor::startup_hooks().packages_getsubfolders("externals", &count, &shorts);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int16_t>(shorts, shorts + 2), both);
    sysmem_freeptr(shorts);
}

TEST_F(PackageQueries, SubpathContentsKeepTheFirstOfABaseNameInLetterOrder) {
    PostCapture posts;
    linklist *paths = nullptr;
    dictionary *contents = nullptr;
    ASSERT_EQ(packages_getsubpathcontents("externals", ".json", 0, &paths, &contents), 0);
    // Both packages hold an "a.json". "alpha" comes first in name order, so its file is kept and
    // the one in "Beta" is reported, once.
    EXPECT_EQ(posts.count("multiple externals files named 'a', only the first one will be used"), 1u);
    // The path list still holds both folders, although one file of "Beta" lost its place. This
    // call also frees the list.
    EXPECT_EQ(ids(paths).size(), 2u);
    ASSERT_NE(contents, nullptr);
    std::vector<std::string> keys;
    for (qlong i = 0; i < dictionary_getentrycount(contents); i++)
        keys.push_back(dictionary_getorderedkey(contents, i)->name);
    const std::vector<std::string> expected = {"a", "b", "Zed"};
    EXPECT_EQ(keys, expected);
    object *entry = nullptr;
    ASSERT_EQ(dictionary_getobject(contents, gensym("a"), &entry), 0);
    // Mirrors the leading fields of the stored entry, which is read through a cast. The order and
    // types here must stay in step with what the query stores.
    struct Entry {
        symbol *file, *base;
        int16_t path;
    } *a = reinterpret_cast<Entry *>(entry);
    EXPECT_STREQ(a->file->name, "a.json");
    EXPECT_EQ(a->path, id_of(primary + "/alpha/externals"));
    object_free(contents);
}

TEST_F(PackageQueries, EnablingDisablingAndForgettingChangeAnswersAndTheFile) {
    const int16_t alpha = id_of(primary + "/alpha/externals");
    ASSERT_TRUE(on_search_path(alpha));
    // The second argument is 0 to disable, 1 to enable and -1 to forget the preference. No build
    // follows: the search path and the queries must change at once.
    packages_enablepackage_internal("alpha", 0, 1);
    EXPECT_FALSE(on_search_path(alpha));
    EXPECT_EQ(ids(packages_createsubpathlist("externals", 0)).size(), 1u);
    EXPECT_EQ(packages_getenable("alpha"), 0);
    EXPECT_NE(prefs_text().find("\"alpha\""), std::string::npos);

    packages_enablepackage_internal("Off", 1, 1);
    EXPECT_TRUE(on_search_path(id_of(primary + "/Off/externals")));
    EXPECT_EQ(ids(packages_createsubpathlist("externals", 0)).size(), 2u);

    // Forgetting removes the entry from the file, and a package without an entry counts as
    // enabled, so "alpha" answers 1 again.
    packages_enablepackage_internal("alpha", -1, 0);
    EXPECT_EQ(prefs_text().find("\"alpha\""), std::string::npos);
    EXPECT_EQ(packages_getenable("alpha"), 1);
    // The preferences are read once: a fresh process sees what was written.
    qor::packages::reset();
    build();
    EXPECT_EQ(packages_getenable("Off"), 1);
    // All three count now: "alpha" by default, "Beta" as before and "Off" from the preference
    // written above.
    EXPECT_EQ(ids(packages_createsubpathlist("externals", 0)).size(), 3u);
}

TEST_F(PackageQueries, ActiveDomainAsksForARestartWhenCodeIsLoaded) {
    put(primary + "/Coded/externals/thing.wqo", "");
    build();
    // An answer of 1 asks for a restart. The empty .wqo file is enough to make "Coded" a package
    // with code, while "alpha" holds just JSON files and answers 0. The new domain is reported in
    // both cases.
    EXPECT_EQ(packages_setactivedomain("Coded", 4), 1);
    EXPECT_EQ(packages_getactivedomain("Coded"), 4);
    EXPECT_EQ(packages_setactivedomain("alpha", 32), 0);
    EXPECT_EQ(packages_getactivedomain("alpha"), 32);
    EXPECT_EQ(info_long("alpha", "enable"), 1);
}

TEST_F(PackageQueries, PackageOfAFolderNamesAndReports) {
    EXPECT_EQ(packages_getpackagename_frompath(id_of(primary + "/Beta/externals")), gensym("Beta"));
    EXPECT_EQ(packages_getpackagepath("Beta"), id_of(primary + "/Beta"));
    EXPECT_EQ(packages_getpackagepath_caseinsensitive("BETA"), id_of(primary + "/Beta"));
    PostCapture posts;
    EXPECT_EQ(packages_getpackagepath_caseinsensitive("Gamma"), 0);
    EXPECT_TRUE(posts.contains("packages: unknown package root found: 'Gamma'"));

    put(primary + "/Versioned/package-info.json", R"({"version": "1.2.3"})");
    build();
    dictionary *versions = packages_cloneinfo(1);
    symbol *v = nullptr;
    EXPECT_EQ(dictionary_getsym(versions, gensym("Versioned"), &v), 0);
    EXPECT_EQ(v, gensym("1.2.3"));
    // What came with the program and has no version is left out.
    EXPECT_FALSE(dictionary_hasentry(versions, gensym("Qor")));
    object_free(versions);
}

TEST_F(PackageQueries, GetsubpathsAnswersFullNamesOrMinusOne) {
    object *x = qor::packages::instance();
    ASSERT_NE(x, nullptr);
    atom rv;
    // Seeded with 7 so that the -1 below can come from nothing but the method's own answer.
    atom_setlong(&rv, 7);
    object_method_typed(x, gensym("getsubpaths"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
    atom name;
    atom_setsym(&name, gensym("externals"));
    object_method_typed(x, gensym("getsubpaths"), 1, &name, &rv);
    ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
    qlong count = 0;
    atom *names = nullptr;
    auto *array = reinterpret_cast<atomarray *>(atom_getobj(&rv));
    atomarray_getatoms(array, &count, &names);
    ASSERT_EQ(count, 2);
    EXPECT_NE(std::string(atom_getsym(names)->name).find("alpha/externals"), std::string::npos);
    object_free(array);
}

} // namespace
} // namespace qor::test::packages
