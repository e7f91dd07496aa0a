// A document naming classes this installation lacks opens all the same:
// each such object box holds a placeholder that grows the inlets and
// outlets its lines name, a missing interface box keeps its whole
// dictionary, every failure is posted on its own box, and saving the
// document writes back what was read, byte for byte.
#include "boxes/base/box_record.h"
#include "support/test_paths.h"
#include "boxes/objectbox/placeholder_object.h"
#include "files/loading/loading_hooks.h"
#include "patcher/patcher_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherfile.h"
#include "qor/patchline.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "loading_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

// Loads a stored patcher document whose boxes name missing classes, then checks the held
// placeholders, the patch lines, the posted errors and the bytes written on saving. The fixture
// reads the golden text, puts a copy in a temporary folder and records each patcher it loads, so
// that the end of the test frees it. The loading hooks and the version number are globals shared
// with the rest of the program; they are saved before being changed and put back afterwards. Tests
// call load first, then look up boxes by id and turn the lines into strings to compare.
std::string golden(const char *name) {
    std::ifstream in(std::string(QOR_TESTS_FILES_DIR) + "/loading/golden/" + name,
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class UnknownObjects : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        // The hooks are copied whole before one entry is cleared. In the other order the copy
        // would hold the null, and TearDown would put that back.
        saved = qor::loading_hooks();
        qor::loading_hooks().loadbang_patcher = nullptr;
        // The document records the version that wrote it.
        saved_version = g_qor_version;
        // Saving writes this number into the document, so the byte comparison with the golden text
        // depends on it being fixed here.
        g_qor_version = 0x0812;
        text = golden("unknown_objects.qorpat");
        // A golden file that cannot be opened comes back as an empty string, not as an error, so
        // it is caught here before a test can run on it.
        ASSERT_FALSE(text.empty());
        folder.put("unknown.qorpat", text);
    }
    // Patchers are freed while the test's hooks and version are still in place; the globals go
    // back after that, and the base class is taken down last, the reverse of SetUp.
    void TearDown() override {
        for (object *x : made)
            object_free(x);
        qor::loading_hooks() = saved;
        g_qor_version = saved_version;
        WithFormats::TearDown();
    }
    // The fixture owns the patcher returned, so callers must not free it. A failed load gives null
    // and is not recorded, which leaves the check to the caller.
    object *load(const char *name) {
        object *p = fileload(name, path);
        if (p)
            made.push_back(p);
        return p;
    }
    static object *boxof(object *p, const char *id) {
        return jpatcher_getboxfromid(p, gensym(id));
    }
    // Every line of the patcher as "from outlet -> to inlet".
    static std::vector<std::string> lines(object *p) {
        std::vector<std::string> out;
        // The strings keep the order in which the patcher chains its lines, so comparing with
        // kLines checks the order as well as the ends.
        for (object *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            out.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + " " +
                          std::to_string(jpatchline_get_outletnum(l)) + " -> " +
                          jbox_get_id(jpatchline_get_box2(l))->name + " " +
                          std::to_string(jpatchline_get_inletnum(l)));
        return out;
    }

    TempFolder folder{"qor_unknown_objects"};
    int16_t path = 0;
    qor::LoadingHooks saved{};
    int16_t saved_version = 0;
    std::vector<object *> made;
    std::string text;
};

// Outlets and inlets count from 0, so these lines fix the sizes expected below: inlet 5 is the
// highest used on obj-1, giving 6 inlets, and outlet 2 gives 3 outlets. obj-2 uses inlet 0 and
// outlet 0, giving one of each.
const std::vector<std::string> kLines = {"obj-1 2 -> obj-2 0", "obj-2 0 -> obj-1 5",
                                         "obj-3 1 -> obj-1 3"};

TEST_F(UnknownObjects, TheDocumentOpensWithEveryBoxAndLineAndOneErrorPerMissingClass) {
    // The capture has to exist before the load, as the errors are posted while the document is
    // being read.
    PostCapture posts;
    object *p = load("unknown.qorpat");
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *id;
        const char *box_class;
        const char *held_class; // null: the box is its own object
        qlong inlets;
        qlong outlets;
        const char *error; // posted on the box; null: none
    };
    // obj-2 holds a placeholder too but expects no error, so a placeholder does not imply a post.
    // The zeros for obj-3 are not compared, because its held class is null.
    const Case cases[] = {
        {"obj-1", "newobj", "jbogus", 6, 3, "gl_not_installed: No such object"},
        {"obj-2", "newobj", "jbogus", 1, 1, nullptr},
        {"obj-3", "juibogus", nullptr, 0, 0, "gl_missing_dial: no such object"},
    };
    for (const Case &c : cases) {
        object *box = boxof(p, c.id);
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_EQ(object_classname(box), gensym(c.box_class)) << c.id;
        object *held = jbox_get_object(box);
        if (c.held_class) {
            EXPECT_EQ(object_classname(held), gensym(c.held_class)) << c.id;
            EXPECT_EQ(jbox_numinlets(box), c.inlets) << c.id;
            EXPECT_EQ(jbox_numoutlets(box), c.outlets) << c.id;
        }
        size_t errors = 0;
        // Errors are matched by the box that owns them, so the right text posted on another box
        // does not count. An unexpected error fails with its own text, and the count after the
        // loop catches one that is absent or posted twice.
        for (const auto &l : posts.lines())
            if (l.kind == POST_KIND_ERROR && l.owner == box) {
                errors++;
                EXPECT_NE(c.error, nullptr) << c.id << ": " << l.text;
                if (c.error) {
                    EXPECT_NE(l.text.find(c.error), std::string::npos) << l.text;
                }
            }
        EXPECT_EQ(errors, c.error ? 1u : 0u) << c.id;
    }
    EXPECT_EQ(lines(p), kLines);
}

TEST_F(UnknownObjects, SavedItIsTheDocumentThatWasRead) {
    PostCapture quiet;
    object *p = load("unknown.qorpat");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "saved.qorpat", path, 0), QERR_NONE);
    const std::string written = folder.text("saved.qorpat");
    // On a difference the result is written outside the fixture's folder, where it can be compared
    // with the golden file. The failure is not fatal, so the reopening below is still checked.
    if (written != text) {
        const auto out = std::filesystem::path(::testing::TempDir()) / "unknown_objects.qorpat";
        std::ofstream(out, std::ios::binary) << written;
        ADD_FAILURE() << "the saved document differs; written: " << out;
    }
    // And it opens again the same way.
    object *again = load("saved.qorpat");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lines(again), kLines);
    // The inlet count shows that the placeholder grew again from the saved lines.
    EXPECT_EQ(jbox_numinlets(boxof(again, "obj-1")), 6);
}

TEST_F(UnknownObjects, ABoxNamingItsOwnDocumentIsRefusedOnThatBoxAndHoldsAPlaceholder) {
    // The box text begins with "selfish", the name of the document without its ending, so looking
    // up the object leads back to the file being loaded. The load must stop at that box and still
    // return the outer patcher.
    folder.put("selfish.qorpat",
               "{ \"patcher\" : { \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", "
               "\"qorclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 10.0, 80.0, 22.0 ], "
               "\"text\" : \"selfish 1\" } } ], \"lines\" : [ ] } }");
    PostCapture posts;
    object *p = load("selfish.qorpat");
    ASSERT_NE(p, nullptr);
    object *box = boxof(p, "obj-1");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(jbogus_is(jbox_get_object(box)));
    // Each message must appear exactly once. The owner is checked for each match, so a copy posted
    // elsewhere fails on its owner and also raises the count.
    for (const char *message :
         {"patcher attempting to load itself: selfish.qorpat",
          "perhaps you have mistakenly named a patcher file the same name as an object it "
          "contains. this is not permitted."}) {
        size_t on_box = 0;
        for (const auto &l : posts.lines())
            if (l.kind == POST_KIND_ERROR && l.text.find(message) != std::string::npos) {
                EXPECT_EQ(l.owner, box) << message;
                on_box++;
            }
        EXPECT_EQ(on_box, 1u) << message;
    }
}

} // namespace
