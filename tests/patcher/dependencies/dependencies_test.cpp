// Declared dependencies: the "dependency" sub-commands through the
// editing controller (which now changes the list and records no undo
// step), their posted lines, the full dump of the projects layer's list
// through its hooks, and the path update pass over boxes.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/controller/controller_dependencies.h"
#include "patcher/controller/controller_record.h"
#include "patcher/dependencies/dependencies_hooks.h"
#include "patcher/dependencies/patcher_dependencies.h"
#include "support/hook_scope.h"
#include "support/post_capture.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/dictionary.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::PatcherTest;
using qor::test::PostCapture;

class Dependencies : public PatcherTest {
protected:
    // Sends one sub-command as typed text, its first word being the sub-command's name. Starting
    // from a null argv lets atom_setparse allocate the atoms, which are freed here after the call.
    static void dependency(object *p, const std::string &text) {
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(atom_setparse(&argc, &argv, text.c_str()), QERR_NONE);
        object_method_typed(p, gensym("dependency"), argc, argv, nullptr);
        sysmem_freeptr(argv);
    }
    // Renders each entry as its name and its four-character type, so lists compare as text. The
    // type is unpacked from the high byte down: 0x666F6C64 gives "fold", and the fifth char ends
    // the string.
    static std::vector<std::string> entries(object *p) {
        std::vector<std::string> out;
        for (qlong i = 0; i < jpatcher_getnumdependencies(p); i++) {
            symbol *name = nullptr;
            uint32_t type = 0;
            EXPECT_EQ(jpatcher_getdependencyat(p, i, &name, &type), QERR_NONE);
            char code[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
            out.push_back(std::string(name->name) + " " + code);
        }
        return out;
    }
};

// The inverse of the unpacking in entries: the first character lands in the top byte. Going
// through uint8_t keeps a negative char from spreading its sign over the higher bytes. The text
// needs at least four characters.
uint32_t fourcc(const char *c) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

TEST_F(Dependencies, SubcommandsEditTheListThroughTheController) {
    using V = std::vector<std::string>;
    object *p = patcher();
    dependency(p, "add");
    dependency(p, "remove");
    dependency(p, "removeat");
    EXPECT_TRUE(entries(p).empty()) << "without their argument they do nothing";
    dependency(p, "addfolder lib");
    dependency(p, "addfolder lib");
    dependency(p, "addfolder samples");
    EXPECT_EQ(entries(p), (V{"lib fold", "samples fold"})) << "the same name and type once";
    // Refused because "lib fold" is already listed and type 0 matches it. The same name with the
    // definite type TEXT is a different entry, so the next call succeeds.
    EXPECT_EQ(jpatcher_adddependency(p, gensym("lib"), 0), QERR_GENERIC)
        << "type 0 matches any type";
    EXPECT_EQ(jpatcher_adddependency(p, gensym("lib"), fourcc("TEXT")), QERR_NONE);
    EXPECT_EQ(entries(p), (V{"lib fold", "samples fold", "lib TEXT"}));
    // Two entries are called lib at this point, and with no type given the earlier one, the
    // folder, is removed.
    dependency(p, "remove lib");
    EXPECT_EQ(entries(p), (V{"samples fold", "lib TEXT"})) << "the first of the name goes";
    dependency(p, "removeat 5");
    // The trailing point makes this a float. Index 1 exists in the two-entry list, so it is the
    // atom's type alone that stops the removal, as the integer form below shows.
    dependency(p, "removeat 1.");
    EXPECT_EQ(entries(p).size(), 2u) << "past the end, or not an int: nothing";
    dependency(p, "removeat 1");
    EXPECT_EQ(entries(p), (V{"samples fold"}));
    dependency(p, "clear");
    EXPECT_TRUE(entries(p).empty());
    EXPECT_EQ(jpatchercontroller_canundo(record(p)->controller), 0) << "no undo step";
    EXPECT_EQ(jpatchercontroller_adddependency(nullptr, gensym("x"), 0), QERR_GENERIC);
}

TEST_F(Dependencies, DumpPostsTheHeadingAndOneLinePerEntry) {
    object *p = patcher();
    PostCapture posts;
    dependency(p, "dump");
    // The list is still empty, so the single line is the heading, which is posted even without
    // entries.
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "patcher dependencies:");
    posts.clear();
    jpatcher_adddependency(p, gensym("a.txt"), fourcc("TEXT"));
    jpatcher_adddependency(p, gensym("lib"), fourcc("fold"));
    dependency(p, "dump");
    std::vector<std::string> texts;
    for (const auto &line : posts.lines())
        texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"patcher dependencies:", "  a.txt (TEXT)",
                                                "  lib (fold)"}));
}

// A dependency list of the projects layer, as its hooks hand it over.
struct FakeEntry {
    object ob;
    symbol *name;
    qlong type, flags, modtime, size;
    atom sources[2];
    qlong nsources;
};

// Hands out a new buffer instead of the entry's own array, so the receiver may free it. The buffer
// has room for two atoms whatever the count, so an entry without sources still yields a valid
// pointer with argc 0; nsources must not exceed 2.
qerr fakeentry_sources(FakeEntry *x, object *, qlong *argc, atom **argv) {
    *argc = x->nsources;
    *argv = static_cast<atom *>(sysmem_newptr(qlong(sizeof(atom)) * 2));
    for (qlong i = 0; i < x->nsources; i++)
        (*argv)[i] = x->sources[i];
    return QERR_NONE;
}

qorclass *fakeentry_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("dependencies_test_entry", nullptr, nullptr, sizeof(FakeEntry),
                                nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("name"), gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(FakeEntry, name)));
        // The attribute names differ from the fields in places: modtime is published as
        // diskfilemodtime and size as diskfilesize, and the dump lines checked below carry the
        // attribute names.
        for (auto [name, offset] : {std::pair{"type", offsetof(FakeEntry, type)},
                                    std::pair{"flags", offsetof(FakeEntry, flags)},
                                    std::pair{"diskfilemodtime", offsetof(FakeEntry, modtime)},
                                    std::pair{"diskfilesize", offsetof(FakeEntry, size)}})
            class_addattr(k, attr_offset_new(gensym(name), gensym("long"), 0, nullptr, nullptr,
                                             offset));
        class_addattr(k, attribute_new(gensym("sources"), gensym("atom"), 0,
                                       M(fakeentry_sources), nullptr));
        return k;
    }();
    return c;
}

// The hooks are plain functions without a context argument, so the entries they serve and the
// count of lists made live at file scope.
std::vector<object *> g_entries;
int g_lists_made = 0;

// An empty dictionary stands in for the list object. Its contents do not matter, because the size
// and index hooks ignore the list they are given and read g_entries. What counts is how often this
// is called.
object *fakelist_new(object *) {
    g_lists_made++;
    return reinterpret_cast<object *>(dictionary_new());
}
qlong fakelist_size(object *) { return qlong(g_entries.size()); }
// There is no range check, so the index must lie below the size reported by fakelist_size.
object *fakelist_index(object *, qlong i) { return g_entries[size_t(i)]; }

TEST_F(Dependencies, DumpallPrintsTheComputedListWithFlagNamesForSetBitsOnly) {
    // Must come before the first dumpall, which expects no projects layer to be present.
    qor::test::HooksEmptied<qor::DependenciesHooks> emptied(qor::dependencies_hooks());
    object *p = patcher();
    PostCapture posts;
    dependency(p, "dumpall");
    EXPECT_TRUE(posts.lines().empty()) << "no projects layer: no list, nothing posted";

    qor::DependenciesHooks &h = qor::dependencies_hooks();
    h.list_new = fakelist_new;
    h.list_getsize = fakelist_size;
    h.list_getindex = fakelist_index;
    auto *a = static_cast<FakeEntry *>(object_alloc(fakeentry_class()));
    auto *b = static_cast<FakeEntry *>(object_alloc(fakeentry_class()));
    a->name = gensym("synth.qorpat");
    a->type = 7;
    // 3 sets the two lowest bits, and the flags line must list exactly two names, separated by a
    // comma.
    a->flags = 3;
    a->modtime = 86400 * 366; // 1904 is a leap year: 1905-01-01
    a->size = 1234;
    atom_setsym(a->sources, gensym("main"));
    atom_setsym(a->sources + 1, gensym("sub"));
    a->nsources = 2;
    // Only the name is set. The remaining fields stay zero, which gives the bare "flags=" and
    // "sources=[]" lines checked below.
    b->name = gensym("plain.txt");
    g_entries = {&a->ob, &b->ob};
    dependency(p, "dumpall");
    // Joining the lines with a bar marks where each one ends. Searching for "flags=|" therefore
    // proves that nothing follows the equals sign, which a search for "flags=" could not.
    std::string all;
    for (const auto &line : posts.lines())
        all += line.text + "|";
    EXPECT_NE(all.find("dependencies: 2 total"), std::string::npos) << all;
    EXPECT_NE(all.find("  name=synth.qorpat"), std::string::npos) << all;
    EXPECT_NE(all.find("    flags=DEPENDENCY_FLAG_EXPLICIT, DEPENDENCY_FLAG_FROMONLYFOLDER|"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("    flags=|"), std::string::npos) << "no flags: nothing after" << all;
    EXPECT_NE(all.find("    diskfilemodtime=1905-01-01 00:00:00"), std::string::npos) << all;
    EXPECT_NE(all.find("    diskfilesize=1234"), std::string::npos) << all;
    EXPECT_NE(all.find("    sources=[main, sub]"), std::string::npos) << all;
    EXPECT_NE(all.find("    sources=[]"), std::string::npos) << all;
    EXPECT_EQ(g_lists_made, 1);
    dependency(p, "dumpall");
    EXPECT_EQ(g_lists_made, 1) << "the list is cached";
    // Drops the cached list, so the next dumpall has to ask list_new again and the count goes from
    // 1 to 2.
    dependency(p, "cleardependencylist");
    dependency(p, "dumpall");
    EXPECT_EQ(g_lists_made, 2);
    // Emptied before the entries are freed, so the index hook cannot hand out pointers to freed
    // objects.
    g_entries.clear();
    object_free(a);
    object_free(b);
}

// Boxes that count how their file was brought up to date.
struct PathBox {
    // First for the same reason as in the other object structs: the object pointer and the PathBox
    // pointer must be equal.
    jbox b;
    int updated, boxupdated, fileset;
    symbol *file;
};

void pathbox_updatepath(PathBox *x) { x->updated++; }
void pathbox_boxupdatepath(PathBox *x) { x->boxupdated++; }
// Counts each assignment made through the attribute, which is how the test sees that a box was
// reloaded by setting its file again. An assignment without arguments stores the empty symbol.
qerr pathbox_setfile(PathBox *x, object *, qlong argc, atom *argv) {
    x->fileset++;
    x->file = argc ? atom_getsym(argv) : gensym("");
    return QERR_NONE;
}
void pathbox_free(PathBox *x) { jbox_free(&x->b); }

// The kind picks how the class answers a path update: 0 has a real "updatepath", 1 has
// method_false under that name, and 2 has "box_updatepath". All three share the file attribute
// with its counting setter, so a reload through the file shows up whichever kind it is.
qorclass *pathbox_class(const char *name, int kind) {
    qorclass *c = class_new(name, nullptr, M(pathbox_free), sizeof(PathBox), nullptr, 0);
    jbox_initclass(c, 0);
    if (kind == 0)
        class_addmethod(c, M(pathbox_updatepath), "updatepath", 0);
    if (kind == 1)
        class_addmethod(c, M(method_false), "updatepath", ATOM_CANT, 0);
    if (kind == 2)
        class_addmethod(c, M(pathbox_boxupdatepath), "box_updatepath", 0);
    class_addattr(c, attr_offset_new(gensym("file"), gensym("symbol"), 0, nullptr,
                                     M(pathbox_setfile), offsetof(PathBox, file)));
    return c;
}

TEST_F(Dependencies, UpdatepathidsTellsEveryBoxOfAPatcherWhoseFileDidNotMove) {
    // Static, so each class is made once under its name and kept.
    static qorclass *updater = pathbox_class("dependencies_test_updater", 0);
    static qorclass *placeholder = pathbox_class("dependencies_test_placeholder", 1);
    static qorclass *boxupdater = pathbox_class("dependencies_test_boxupdater", 2);
    object *p = patcher();
    object *sub = subpatcher(p);
    auto make = [&](object *in, qorclass *c) {
        auto *x = static_cast<PathBox *>(object_alloc(c));
        // Stored before jbox_new, which receives no arguments here and so is not told the patcher
        // through them.
        object_obex_store(x, gensym("#P"), in);
        jbox_new(&x->b, 0, 0, nullptr);
        // Written to the field directly, bypassing pathbox_setfile, so fileset is still 0 when the
        // pass starts.
        x->file = gensym("sound.wav");
        return x;
    };
    PathBox *u = make(p, updater);
    PathBox *ph = make(p, placeholder);
    PathBox *bu = make(p, boxupdater);
    // Puts a box holding sub into p, so that inner sits one level below the patcher that receives
    // the message.
    qor::test::TestBox *holder = box(p, sub);
    (void)holder;
    PathBox *inner = make(sub, updater);
    // Names a file that should not be found, so the pass has no new location for the patcher
    // itself and the boxes must be told all the same.
    record(p)->filename = gensym("dependencies_test_nowhere_to_be_found.qorpat");
    object_method(p, gensym("updatepathids"));
    EXPECT_EQ(u->updated, 1);
    EXPECT_EQ(u->fileset, 0) << "an updater is not reloaded through its file";
    // Having a method called "updatepath" is not enough: the pass must recognise method_false and
    // fall back to setting the file, once and with the same name it had.
    EXPECT_EQ(ph->fileset, 1) << "the always-false placeholder is no updater";
    EXPECT_EQ(ph->file, gensym("sound.wav"));
    EXPECT_EQ(bu->boxupdated, 1);
    EXPECT_EQ(bu->fileset, 0);
    EXPECT_EQ(inner->updated, 1) << "nested patchers are visited too";
}

} // namespace
