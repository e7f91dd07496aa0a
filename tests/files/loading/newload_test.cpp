// Making a box's object from its class name: loaded classes whatever the
// case, patcher files on the search path as abstractions (one parse per
// bulk load), and the error for a name nothing answers.
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"
#include "patcher/patcher_entries.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// A small but complete patcher file: a window rectangle and no boxes or lines, so loading it
// depends on no other class.
const std::string kAbstraction =
    "{\n\t\"patcher\" : {\n\t\t\"rect\" : [ 10.0, 20.0, 300.0, 200.0 ],\n"
    "\t\t\"boxes\" : [ ],\n\t\t\"lines\" : [ ]\n\t}\n}\n";

// Made by the first test that needs it and kept afterwards, since the class stays registered under
// its name.
qorclass *g_plain = nullptr;

void *plain_new(symbol *, qlong, atom *) { return object_alloc(g_plain); }

class Newload : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        saved_default = path_getdefault();
        // Makes the test's folder the default path, which is how newload finds the files written
        // there. The setting is shared by the whole process, so TearDown puts the old one back.
        path_setdefault(path, 0);
    }
    void TearDown() override {
        // The objects are freed first, while the format table and the default path they were
        // loaded with are still in place.
        for (object *x : made)
            object_free(x);
        path_setdefault(saved_default, 0);
        WithFormats::TearDown();
    }
    // Hands the object on unchanged after noting it for TearDown, so a call can be wrapped inside
    // an assertion. Null is passed through but not noted.
    object *keep(void *x) {
        if (x)
            made.push_back(static_cast<object *>(x));
        return static_cast<object *>(x);
    }

    TempFolder folder{"qor_newload"};
    int16_t path = 0;
    int16_t saved_default = 0;
    std::vector<object *> made;
};

TEST_F(Newload, ALoadedClassIsMadeWhateverTheCaseOfItsName) {
    if (!g_plain) {
        g_plain = class_new("nl_Plain", reinterpret_cast<method>(plain_new), nullptr,
                            sizeof(object), nullptr, ATOM_GIMME, 0);
        ASSERT_NE(g_plain, nullptr);
        class_register(gensym("box"), g_plain);
    }
    PostCapture posts;
    for (const char *name : {"nl_Plain", "NL_PLAIN", "nl_plain"}) {
        object *x = keep(newload(gensym(name), 0, nullptr));
        ASSERT_NE(x, nullptr) << name;
        // The object reports the spelling the class was made with, nl_Plain, and not the spelling
        // it was asked for by.
        EXPECT_EQ(object_classname(x), gensym("nl_Plain")) << name;
    }
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
}

TEST_F(Newload, APatcherFileOfTheNameLoadsAsAnAbstraction) {
    folder.put("nl_gain.qorpat", kAbstraction);
    // A symbol and a number go along as the arguments, and neither may keep the file from loading
    // or cause an error to be posted.
    atom args[2];
    atom_setsym(args, gensym("left"));
    atom_setlong(args + 1, 3);
    PostCapture posts;
    object *x = keep(newload(gensym("nl_gain"), 2, args));
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(jpatcher_is_patcher(x));
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
}

TEST_F(Newload, AnAbstractionIsNamedAfterItsFileWithoutTheSuffix) {
    folder.put("nl_named.qorpat", kAbstraction);
    object *x = keep(newload(gensym("nl_named"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(jpatcher_get_name(x), gensym("nl_named"));
    // The file name keeps the suffix that the patcher's name and its window title lose.
    EXPECT_EQ(jpatcher_get_filename(x), gensym("nl_named.qorpat"));
    EXPECT_EQ(jpatcher_get_windowtitle(x, nullptr), gensym("nl_named"));
}

TEST_F(Newload, ANameNothingAnswersIsNoSuchObject) {
    PostCapture posts;
    EXPECT_EQ(newload(gensym("nl_nothing_by_this_name"), 0, nullptr), nullptr);
    EXPECT_EQ(posts.count("nl_nothing_by_this_name: No such object", POST_KIND_ERROR), 1u);
}

// Held in a global because the hook below is a plain function pointer, and a lambda that captures
// anything cannot become one.
dictionary *g_serverpackages = nullptr;

TEST_F(Newload, AMissingNameListedInAServerPackageGetsTheHintAfterTheError) {
    // The odd entries have to be skipped without ending the search: nl_broken has a number where a
    // dictionary belongs, and the externals of nl_synths begin with the number 5. Both nl_synths
    // and nl_more offer nl_offered, and the hint names the earlier one.
    g_serverpackages = dictionary_fromjson(
        "{ \"nl_tools\" : { \"filelist\" : { \"externals\" : [ \"nl_other.wqo\" ] } },"
        "  \"nl_broken\" : { \"filelist\" : 3 },"
        "  \"nl_synths\" : { \"filelist\" : { \"externals\" : [ 5, \"nl_offered.wqo\" ] } },"
        "  \"nl_more\" : { \"filelist\" : { \"externals\" : [ \"nl_offered\" ] } } }");
    ASSERT_NE(g_serverpackages, nullptr);
    // This is a reference to the hook itself, so assigning to it changes what newload calls; the
    // copy below keeps the old value.
    auto &listed = qor::loading_hooks().serverpackages;
    const auto saved = listed;
    struct Case {
        const char *name;
        bool list; // the server list is there
        const char *hint; // null: no hint
    };
    const Case cases[] = {
        {"nl_offered", true, "nl_offered: object is available in the nl_synths package"},
        {"nl_other", true, "nl_other: object is available in the nl_tools package"},
        {"nl_offe", true, nullptr},       // a stem, not the name
        {"nl_offered.wqo", true, nullptr}, // the name is compared without the suffix
        {"nl_offered", false, nullptr},
    };
    for (const Case &c : cases) {
        // The plus sign turns the lambda into a function pointer. Without it the two branches of
        // the conditional would have no common type with nullptr.
        listed = c.list ? +[]() -> dictionary * { return g_serverpackages; } : nullptr;
        PostCapture posts;
        EXPECT_EQ(newload(gensym(c.name), 0, nullptr), nullptr) << c.name;
        const auto lines = posts.lines();
        ASSERT_GE(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].kind, POST_KIND_ERROR) << c.name;
        EXPECT_NE(lines[0].text.find("No such object"), std::string::npos) << c.name;
        EXPECT_EQ(posts.count("object is available in"), c.hint ? 1u : 0u) << c.name;
        if (c.hint) {
            // Exactly two lines are expected, the error and then the hint, and the hint is posted
            // under a different kind from the error.
            ASSERT_EQ(lines.size(), 2u) << c.name;
            EXPECT_EQ(lines[1].kind, POST_KIND_BUG) << c.name;
            EXPECT_NE(lines[1].text.find(c.hint), std::string::npos) << lines[1].text;
        }
    }
    // The hook is given back before the dictionary is freed, so it can never hand out a freed
    // dictionary.
    listed = saved;
    object_free(g_serverpackages);
    g_serverpackages = nullptr;
}

TEST_F(Newload, TwoHundredBoxesOfOneAbstractionInABulkLoadParseItsFileOnce) {
    folder.put("nl_voice.qorpat", kAbstraction);
    // The counter runs on across tests, so only the difference counts. It is read again after the
    // bulk load has ended, so a parse made while ending it would show too.
    const qlong before = qor::loader_parsecount();
    jpatcher_bulk_load_begin();
    for (int i = 0; i < 200; i++) {
        atom arg;
        // Each box gets a different argument, 0 to 199, and each must be an object of its own,
        // because TearDown frees all 200 one by one. Only the parse of the file is shared.
        atom_setlong(&arg, i);
        ASSERT_NE(keep(newload(gensym("nl_voice"), 1, &arg)), nullptr) << i;
    }
    jpatcher_bulk_load_end();
    EXPECT_EQ(qor::loader_parsecount() - before, 1);
}

} // namespace
