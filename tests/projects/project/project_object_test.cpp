/*
** tests/projects/project/project_object_test.cpp
** The project object and its items: folders that cannot be a project's
** refused, the device kind, categories by kind, names that cannot be file
** names refused, iteration that removes, the parents cascade, and "add"
** and "delete" told once each.
*/
#include "project_fixture.h"

#include "support/nobox_patcher.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/registry.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace qor::test::projects;
using qor::project::DataSpec;
using qor::project::ProjectRecord;

// Checks the project object from two sides: through its attributes and messages, as other objects
// see it, and through the record and item functions underneath. Some projects are built directly
// with make, others are read from a document with the fixture's open, and one comes from a device
// patcher. Items are made with project_create_dataspec and then entered with project_add_dataspec,
// and their removal is followed both in the item count and in the notices an attached listener
// hears.
class ProjectObject : public ProjectFixture {};

// Builds a project by class name without reading a project file. The folder id is widened to qlong
// so that it can travel as a pointer-sized argument. The result is not registered for freeing: a
// caller that expects a project must pass it to keep.
object *make(symbol *name, int16_t folder) {
    return static_cast<object *>(object_new(gensym("nobox"), gensym("project"), name,
                                            reinterpret_cast<void *>(qlong(folder)),
                                            reinterpret_cast<void *>(qlong(0))));
}

TEST_F(ProjectObject, AFolderThatIsNoProjectsOwnIsRefusedWithBothMessages) {
    const int16_t desktop = folder("home/Desktop");
    const int16_t home = path_userfolder();
    // Both folders are refused for the same name, so the folder alone decides.
    for (int16_t where : {desktop, home}) {
        // A new capture for each folder keeps the counts separate; one shared by both rounds would
        // reach 2.
        qor::test::PostCapture posts;
        EXPECT_EQ(make(gensym("Beat"), where), nullptr);
        EXPECT_EQ(posts.count("appears to have been moved to an inappropriate location"), 1u);
        EXPECT_EQ(posts.count("Please put the Beat.qorproj file back"), 1u);
    }
    qor::test::PostCapture posts;
    EXPECT_EQ(make(gensym(""), folder("Beat")), nullptr);
    EXPECT_TRUE(posts.contains("a project without a name is like a day without sunshine"));
}

// Broken JSON does not stop the opening: the project exists, has no items, and still has the slot
// for its own folder.
TEST_F(ProjectObject, AnUnreadableFileLeavesAnEmptyProjectWithItsOwnSlot) {
    object *p = open("Beat", "Beat.qorproj", "{ this is not json");
    ASSERT_NE(p, nullptr);
    ProjectRecord *x = rec(p);
    EXPECT_EQ(qor::project::item_count(x), 0);
    ASSERT_EQ(x->slots->size(), 1u);
    EXPECT_TRUE((*x->slots)[0]->self);
    EXPECT_EQ((*x->slots)[0]->folder, folder("Beat"));
    // Registered under a name of its own, so that others can attach.
    symbol *ns = nullptr, *name = nullptr;
    // A result of 0 means the project was found in the registry; its namespace and name are filled
    // in.
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, p), 0);
    EXPECT_EQ(ns, gensym("nobox"));
}

// The attribute speaks in indexes 1 to 3, while the record stores a four-character code. Setting 2
// stores 'mmmm' and reads back as 2; setting 5, 0 or -1 stores 0 and reads as 0.
TEST_F(ProjectObject, TheDeviceKindReadsAsItsIndex) {
    object *p = keep(make(gensym("Beat"), folder("Beat")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getlong(p, gensym("qdevtype")), 1); // a new project is an audio effect
    const struct {
        qlong set, read;
        uint32_t code;
    } cases[] = {{2, 2, FOURCC('m', 'm', 'm', 'm')}, {3, 3, FOURCC('i', 'i', 'i', 'i')},
                 {1, 1, FOURCC('a', 'a', 'a', 'a')}, {5, 0, 0},
                 {0, 0, 0},                          {-1, 0, 0}};
    // The cases run in order on one project. The 5 follows a valid 1, so reading 0 shows that an
    // unknown index clears the kind instead of leaving the previous one.
    for (const auto &c : cases) {
        object_attr_setlong(p, gensym("qdevtype"), c.set);
        EXPECT_EQ(object_attr_getlong(p, gensym("qdevtype")), c.read) << c.set;
        EXPECT_EQ(rec(p)->devtype, c.code) << c.set;
    }
}

TEST_F(ProjectObject, EachKindBelongsToTheFirstCategoryThatTakesIt) {
    const struct {
        const char *kind, *category;
    } cases[] = {{"patcher", "patchers"},  {"helpfile", "patchers"}, {"audiofile", "media"},
                 {"javascript", "code"},   {"textfile", "data"},     {"json", "data"},
                 {"object", "externals"},  {"file", "other"},        {"collective", "other"}};
    for (const auto &c : cases) {
        const int index = qor::project::category_of(gensym(c.kind));
        // The index is checked before it is cast to size_t, where a negative one would turn into a
        // huge subscript.
        ASSERT_GE(index, 0) << c.kind;
        EXPECT_STREQ(qor::project::categories()[size_t(index)].name->name, c.category) << c.kind;
    }
}

TEST_F(ProjectObject, NamesThatCannotBeFileNamesAreRefusedAndTheRestRead) {
    // The name has 300 characters and is one of the six refused below.
    const std::string long_name(300, 'a');
    // In the raw string the two backslashes reach the JSON reader, which turns them into one, so
    // that item's name holds a single backslash.
    const std::string document =
        R"({ "name" : "Beat", "contents" : { "data" : {
             "" : { "kind" : "textfile" }, "." : { "kind" : "textfile" },
             ".." : { "kind" : "textfile" }, "../escape.txt" : { "kind" : "textfile" },
             "a\\b.txt" : { "kind" : "textfile" }, ")" + long_name + R"(" : { "kind" : "textfile" },
             "notes.txt" : { "kind" : "textfile" } } } })";
    qor::test::PostCapture posts;
    object *p = open("Beat", "Beat.qorproj", document);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(posts.count("invalid item name"), 6u);
    // Seven entries less the six refused leave notes.txt, which the next check finds in capitals
    // because the lookup ignores case.
    EXPECT_EQ(qor::project::item_count(rec(p)), 1);
    EXPECT_NE(qor::project::item_find_anycase(rec(p), "NOTES.TXT"), nullptr);
    // Taken from the project folder Beat, "../escape.txt" would have landed here.
    EXPECT_FALSE(std::filesystem::exists(temp.full("escape.txt")));
}

// Only here.txt has a file on disk and the local and toplevel keys, and its flags add up to 7; the
// other two give 10. Lost.txt is stored without a kind and still reads as textfile.
TEST_F(ProjectObject, AnItemsFlagsForTheViewFollowItsRecord) {
    put("Beat/data/here.txt", "x");
    object *p = open("Beat", "Beat.qorproj",
                     R"({ "contents" : { "data" : { "here.txt" : { "kind" : "textfile",
                          "local" : 1, "toplevel" : 1 }, "gone.txt" : { "kind" : "textfile" },
                          "Lost.txt" : { } } } })");
    ASSERT_NE(p, nullptr);
    const struct {
        const char *name;
        qlong flags;
        const char *kind;
    } cases[] = {{"here.txt", 1 | 2 | 4, "textfile"},
                 {"gone.txt", 2 | 8, "textfile"},
                 {"Lost.txt", 2 | 8, "textfile"}};
    for (const auto &c : cases) {
        DataSpec *d = qor::project::item_find_anycase(rec(p), c.name);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(qor::project::dataspec_flags(d), c.flags) << c.name;
        EXPECT_STREQ(d->kind->name, c.kind) << c.name;
    }
}

// The callback's answer steers the walk: 1 removes the item just visited and 0 keeps it. Going
// from last to first, a removal does not shift the items still to be visited, so all four are seen
// although two go.
TEST_F(ProjectObject, IterationRemovesItemsAndVisitsTheRest) {
    object *p = open("Beat", "Beat.qorproj", R"({ "name" : "Beat" })");
    ProjectRecord *x = rec(p);
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        DataSpec *d = qor::project::project_create_dataspec(x, gensym(name), gensym("textfile"),
                                                            1, 1, 0, 0);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(qor::project::project_add_dataspec(x, d));
    }
    std::string visited;
    qor::project::project_iterate_specs(x, [&](DataSpec *d) {
        visited += d->name->name[0];
        return d->name->name[0] == 'b' || d->name->name[0] == 'c' ? 1 : 0;
    });
    EXPECT_EQ(visited, "dcba"); // last to first
    EXPECT_EQ(qor::project::item_count(x), 2);
    // An answer of 2 makes the whole iteration return -1.
    EXPECT_EQ(qor::project::project_iterate_specs(x, [](DataSpec *) { return 2; }), -1);
}

// Counts the "add" and "delete" notices a client hears.
struct Listener {
    // The object header shares one allocation with the counters, whose size listener_class passes
    // as sizeof(Listener).
    object ob;
    int added, deleted;
};

// Notices other than "add" and "delete" are ignored, so the totals are not disturbed by them.
void listener_notify(Listener *l, symbol *, symbol *msg, void *, void *) {
    if (msg == gensym("add"))
        l->added++;
    if (msg == gensym("delete"))
        l->deleted++;
}

// The static local runs the setup on the first call only; later calls return the same class, so it
// is registered once.
qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("project_test_listener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(ProjectObject, AddingAndRemovingTellTheClientsOnceAndParentsKeepADependency) {
    object *p = open("Beat", "Beat.qorproj", R"({ "name" : "Beat" })");
    ProjectRecord *x = rec(p);
    auto *l = static_cast<Listener *>(object_alloc(listener_class()));
    // The counters are zeroed before attaching, so that no notice is counted on top of an unset
    // value.
    l->added = l->deleted = 0;
    ASSERT_EQ(object_attach_byptr_register(l, p, gensym("nobox")), 0);
    DataSpec *parent = qor::project::project_create_dataspec(x, gensym("main.qorpat"),
                                                             gensym("patcher"), 1, 1, 0, 0);
    DataSpec *child =
        qor::project::project_create_dataspec(x, gensym("lib.js"), gensym("javascript"), 1, 1, 0, 0);
    ASSERT_TRUE(parent && child);
    qor::project::project_add_dataspec(x, parent);
    qor::project::project_add_dataspec(x, child);
    EXPECT_EQ(l->added, 2);
    // The dependency is entered by hand, keyed by the parent's name, in place of one found by
    // reading the patcher.
    child->parents = new qor::project::ParentTable{{parent->name, parent}};
    // Still needed by its parent: only made not explicit.
    qor::project::project_delete_dataspec(x, child, false);
    EXPECT_EQ(l->deleted, 0);
    EXPECT_FALSE(child->explicit_);
    // Its last parent gone, the dependency goes with it.
    qor::project::project_delete_dataspec(x, parent, true);
    EXPECT_EQ(l->deleted, 2);
    EXPECT_EQ(qor::project::item_count(x), 0);
    // The listener is detached before it is freed, so the project, which lives on, has no freed
    // client to notify.
    object_detach_byptr(l, p);
    object_free(l);
}

TEST_F(ProjectObject, ADeviceProjectsFolderNameEndsInProject) {
    object *patcher = keep(qor::test::nobox_patcher(0, 0, 200, 100));
    ASSERT_NE(patcher, nullptr);
    // The patcher is marked as a device before the project is made from it.
    object_obex_storelong(patcher, gensym("##qdev##"), 1);
    object *p = keep(project_newfromdevicepatcher(gensym("Chorus.qdev"), patcher));
    ASSERT_NE(p, nullptr);
    char name[PATH_FILENAME_MAX];
    object_method(p, gensym("getfoldername"), name);
    // The suffix .qdev is dropped and " Project" added. The record holds the constant
    // kDeviceFolder in place of the id of a folder on disk.
    EXPECT_STREQ(name, "Chorus Project");
    EXPECT_EQ(rec(p)->folder, qor::project::kDeviceFolder);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), p);
    // Left in the list, the project would be freed a second time at the end.
    forget(p); // the patcher owns it
}

} // namespace
