// Edits that take their boxes from outside the patcher: a prototype
// applied to a box, and a dictionary pasted by the name it is registered
// under.
#include "edit_fixture.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include "files/files_entries.h"
#include "patcher/prototypes/patcher_prototypes.h"
#include "patcher/prototypes/prototypes_hooks.h"
#include "qor/atomarray.h"
#include "qor/fileformat.h"
#include "qor/path.h"

#include <filesystem>

namespace qor::test {
namespace {

// Holds the folder ids that fixture_folders hands out in place of the real search. It is a global
// because the hook is a plain function pointer and can carry no state of its own.
// EditPrototypes::serve fills it with a temporary folder, and the prototype test then applies a
// file from there. The dictionary test further down uses the same pattern, with g_named and
// g_retained behind the controller's hooks.
std::vector<int16_t> g_folders;

// Ignores the folder name it is asked for and always gives the whole list. The copy goes into new
// memory passed out through paths, and the result is the number of ids.
qlong fixture_folders(const char *, qlong, int16_t **paths) {
    *paths = static_cast<int16_t *>(sysmem_newptr(qlong(g_folders.size() * sizeof(int16_t)) + 1));
    // The allocation above has one byte more than the ids need, so its size is not zero even when
    // the list is empty.
    std::copy(g_folders.begin(), g_folders.end(), *paths);
    return qlong(g_folders.size());
}

class EditPrototypes : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        fileformat_init();
        // Saved before any test can replace it, so that TearDown puts back what was there.
        saved_ = prototypes_hooks().createsubpathlist;
    }
    void TearDown() override {
        // The hook is shared by the whole process. It goes back before the prototypes are
        // forgotten, so a later read does not ask for this test's folder.
        prototypes_hooks().createsubpathlist = saved_;
        prototype_forget();
        EditTest::TearDown();
    }
    // Makes the given folder the only one searched. The id and the hook are set first, then the
    // old prototypes are forgotten and read anew, since reading in any other order would miss the
    // new folder. The folder has to outlive the test's use of it.
    void serve(TempFolder &folder) {
        int16_t id = 0;
        char name[PATH_FILENAME_MAX];
        ASSERT_EQ(path_frompathname(folder.dir.c_str(), &id, name), 0);
        g_folders = {id};
        prototypes_hooks().createsubpathlist = fixture_folders;
        prototype_forget();
        prototype_init5();
    }
    qlong (*saved_)(const char *, qlong, int16_t **) = nullptr;
};

TEST_F(EditPrototypes, APrototypeReplacesTheBoxInOneNamedStep) {
    TempFolder folder("qor_ctl_protos");
    std::filesystem::create_directories(folder.full("ctl_editbox"));
    // The folder carries the class name and the file name without its ending is the prototype's
    // name, so this file is found as "wide" for a ctl_editbox.
    folder.put("ctl_editbox/wide.qorproto",
               R"({"boxes": [{"box": {"qorclass": "ctl_editbox", "text": "from file",)"
               R"( "patching_rect": [0, 0, 200, 20]}}]})");
    serve(folder);
    object *p = patcher();
    object *c = controller_of(p);
    object *box = make(p, 10, 20, 50, 20, "plain");
    // Kept before the edit, because the box is replaced and must not be asked afterwards.
    symbol *id = jbox_get_id(box);

    ASSERT_EQ(jpatchercontroller_applyboxprototype(c, box, gensym("wide"), 0), 0);
    ASSERT_EQ(boxcount(p), 1u);
    // The only box in the patcher is the replacement, so the head of the list is the way to reach
    // it without the old pointer.
    object *now = static_cast<object *>(record(p)->p_boxes->l_head->item);
    EXPECT_EQ(text_of(now), "from file");
    EXPECT_EQ(jbox_get_id(now), id) << "the box keeps its id";
    EXPECT_EQ(steps(p), 1u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "applyprototype (wide)");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(text_of(static_cast<object *>(record(p)->p_boxes->l_head->item)), "plain");

    struct Case {
        const char *why;
        const char *name;
    } refused[] = {{"no such prototype", "none"}, {"an empty name", ""}};
    for (const Case &k : refused) {
        // Fetched anew in each round, as the undo above has put another box in place of the
        // replacement.
        object *b = static_cast<object *>(record(p)->p_boxes->l_head->item);
        EXPECT_EQ(jpatchercontroller_applyboxprototype(c, b, gensym(k.name), 0), -1) << k.why;
        EXPECT_EQ(jpatchercontroller_insidetransaction(c), 0) << k.why;
    }
    EXPECT_EQ(steps(p), 0u) << "a refusal adds no step";
}

dictionary *g_named = nullptr;
// Goes up with each retain and down with each release, so 0 after a paste means that the two were
// paired.
qlong g_retained = 0;

// Knows the one name "stored". For any other it returns null without counting, so the controller
// owes no release for a dictionary it did not get.
dictionary *named_retain(symbol *name) {
    if (name != gensym("stored") || !g_named)
        return nullptr;
    g_retained++;
    return g_named;
}
void named_release(dictionary *) { g_retained--; }

TEST_F(EditPrototypes, ANamedDictionaryIsPastedAtThePointOrReported) {
    object *p = patcher();
    object *c = controller_of(p);
    // Builds the shape a document has: a "boxes" array whose entry holds the box under "box".
    dictionary *inner =
        dictionary_fromtext("@qorclass ctl_editbox @patching_rect 0 0 40 20 @text named");
    dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, gensym("box"), &inner->d_ob);
    atom one = obj(&wrapper->d_ob);
    atomarray *boxes = atomarray_new(1, &one);
    // With this flag the array takes charge of the wrapper, which is why the test never frees the
    // wrapper itself.
    atomarray_flags(boxes, ATOMARRAY_OWNS_OBJECTS);
    g_named = dictionary_new();
    dictionary_appendatomarray(g_named, gensym("boxes"), &boxes->a_ob);
    PostCapture posts;
    // A copy of all the hooks, so the last line can restore them whole, including the one set to
    // null along the way.
    const ControllerHooks installed = controller_hooks();
    controller_hooks().named_dictionary_retain = named_retain;
    controller_hooks().named_dictionary_release = named_release;
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, gensym("absent"), 0, 0), -1);
    EXPECT_EQ(posts.count("no dict for absent"), 1u);
    // The box is stored at (0, 0) with size 40 by 20. Pasting at (100, 200) moves its corner there
    // and leaves the size alone.
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, gensym("stored"), 100, 200), 0);
    EXPECT_EQ(g_retained, 0) << "what was retained is released";
    ASSERT_EQ(boxcount(p), 1u);
    object *made = static_cast<object *>(record(p)->p_boxes->l_head->item);
    EXPECT_EQ(text_of(made), "named");
    EXPECT_EQ(xywh(made), (std::vector<double>{100, 200, 40, 20}));
    controller_hooks().named_dictionary_retain = nullptr;
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, gensym("stored"), 0, 0), -1)
        << "no dictionary is registered by name while none can be";
    object_free(g_named);
    g_named = nullptr;
    controller_hooks() = installed;
}

} // namespace
} // namespace qor::test
