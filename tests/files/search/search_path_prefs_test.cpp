// The numbered path preference slots, the help and start-up names, and
// the "setsearchpath" family of messages that build a folder into a list
// and store it in a slot.
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::test::F;
using qor::test::L;
using qor::test::S;

std::string slot_path(qlong slot) {
    symbol *s = nullptr;
    path_getprefstring(1, slot, &s);
    return s ? s->name : "(null)";
}

std::string slot_label(qlong slot) {
    symbol *s = nullptr;
    path_getpreflabel(1, slot, &s);
    return s ? s->name : "(null)";
}

// Starting at -1 keeps a getter that writes nothing apart from a slot whose flags really are 0.
qlong slot_flags(qlong slot) {
    qlong flags = -1;
    path_getprefflags(1, slot, &flags);
    return flags;
}

void store(qlong slot, const char *path, const char *label = "<none>", qlong flags = 0) {
    path_setprefstring(1, slot, gensym(path), flags, gensym(label), 0);
}

// The slots and the search list are global to the process, so each test starts from empty slots
// and must take its own folders out again.
class PathSlots : public ::testing::Test {
protected:
    void SetUp() override { qor::path_resetprefs(); }
    void TearDown() override {
        qor::path_resetprefs();
        // Resetting the slots is not relied on to empty the search list, so both roots are removed
        // by path id. This runs while the temporary folder still exists, because members are
        // destroyed only after TearDown. A name that does not resolve is skipped.
        for (const std::string &name : {tree.dir, tree.full("sub")}) {
            int16_t path = 0;
            if (path_frompathname(name.c_str(), &path, nullptr) == 0)
                path_removepath(path);
        }
    }
    // The answer is false both for a folder outside the list and for a name that does not resolve.
    // A check for false therefore means something only when the folder was created first.
    bool in_search(const std::string &native) const {
        int16_t path = 0;
        return path_frompathname(native.c_str(), &path, nullptr) == 0 &&
               qor::pathlink_find(*path_searchlist(), path) != nullptr;
    }
    qor::test::TempFolder tree{"qor_searchslots"};
};

TEST_F(PathSlots, TheFirstStoreMakesSixteenEmptySlots) {
    // With nothing stored the size is still 1 and slot 1 reads as empty, so a caller looping from
    // 1 to the size gets one harmless pass.
    EXPECT_EQ(path_getprefsize(1), 1);
    EXPECT_EQ(slot_path(1), "<none>");
    store(-1, "Qor HD:/first", "one", 1);
    EXPECT_EQ(slot_path(1), "Qor HD:/first");
    EXPECT_EQ(slot_label(1), "one");
    EXPECT_EQ(slot_flags(1), 1);
    // Readers take numbers below 1 as slot 1, past the end as the last.
    EXPECT_EQ(slot_path(0), "Qor HD:/first");
    EXPECT_EQ(slot_path(-5), "Qor HD:/first");
    // Filling slot 16 gives the last slot a text of its own, so the read of 99 shows the clamp to
    // the end. It also lifts the size to 16, since the size follows the last used slot and not the
    // number allocated.
    store(16, "Qor HD:/last");
    EXPECT_EQ(slot_path(99), "Qor HD:/last");
    EXPECT_EQ(path_getprefsize(1), 16);
    EXPECT_EQ(slot_path(7), "<none>");
    EXPECT_EQ(slot_label(7), "<none>");
    EXPECT_EQ(slot_flags(7), 0);
    // The first argument picks the kind of preference. Only kind 1 has numbered slots here; kinds
    // 0 and 3 hold one name each and answer 1 even while sixteen search slots are in use.
    EXPECT_EQ(path_getprefsize(0), 1);
    EXPECT_EQ(path_getprefsize(3), 1);
}

TEST_F(PathSlots, SlotNumbersChooseGrowOrTakeTheFirstEmpty) {
    EXPECT_EQ(path_expandsearchnames(20), 20) << "a first store above 16 makes that many";
    qor::path_resetprefs();
    // Asking for a slot only returns its number and stores nothing, so slot 1 is still free after
    // this call and 5 is returned as it stands.
    EXPECT_EQ(path_expandsearchnames(0), 1);
    EXPECT_EQ(path_expandsearchnames(5), 5);
    for (qlong slot = 1; slot <= 16; ++slot)
        store(slot, ("Qor HD:/f" + std::to_string(slot)).c_str());
    // This opens a hole in a full array. The search for an empty slot must find 3 before any
    // growth is considered, and asking for it does not claim it, so the next store with -1 lands
    // there too.
    store(3, "<none>");
    EXPECT_EQ(path_expandsearchnames(-1), 3) << "the first empty slot";
    store(-1, "Qor HD:/again");
    EXPECT_EQ(slot_path(3), "Qor HD:/again");
    // All sixteen used: the array grows by ten and the last slot is used.
    store(-1, "Qor HD:/grown");
    // Growth goes from 16 to 26, and the new path takes slot 26, not 17. Slots 17 to 25 stay
    // empty, yet the size is 26 because it counts up to the last used slot.
    EXPECT_EQ(slot_path(26), "Qor HD:/grown");
    EXPECT_EQ(slot_path(17), "<none>");
    EXPECT_EQ(path_getprefsize(1), 26);
    // A number past the end grows the array to exactly that many.
    store(30, "Qor HD:/thirty");
    EXPECT_EQ(slot_path(31), "Qor HD:/thirty");
}

TEST_F(PathSlots, SizeCountsUpToTheLastSlotWithAPathOrALabel) {
    store(4, "<none>", "just a label");
    EXPECT_EQ(path_getprefsize(1), 4);
    store(9, "Qor HD:/nine");
    EXPECT_EQ(path_getprefsize(1), 9);
    // Slot 9 loses its path and has no label, so the count falls back past the empty slots 5 to 8
    // to slot 4, which a label alone keeps in use.
    store(9, "<none>");
    EXPECT_EQ(path_getprefsize(1), 4);
}

TEST_F(PathSlots, HelpAndStartupNames) {
    symbol *s = nullptr;
    EXPECT_EQ(path_getprefstring(3, 0, &s), 1);
    EXPECT_STREQ(s->name, "<none>");
    EXPECT_EQ(path_getprefstring(0, 0, &s), 0);
    EXPECT_STREQ(s->name, "qor-startup");
    path_setprefstring(3, 0, gensym("Qor HD:/help/here"), 0, nullptr, 0);
    EXPECT_EQ(path_getprefstring(3, 0, &s), 0);
    EXPECT_STREQ(s->name, "Qor HD:/help/here");
    // A null result pointer is accepted, and an empty search slot answers 0, unlike an empty help
    // name.
    EXPECT_EQ(path_getprefstring(1, 1, nullptr), 0);
}

TEST_F(PathSlots, SetsearchpathBuildsTheFolderAndStoresTheSlot) {
    fs::create_directories(tree.full("sub/deeper"));
    // The arguments are an optional slot number, a folder and an optional label.
    atom args[] = {L(2), S(tree.dir.c_str()), S("mine")};
    EXPECT_EQ(path_setsearchpath(nullptr, gensym("setsearchpath"), 3, args), 0);
    EXPECT_TRUE(in_search(tree.dir));
    // This subfolder was never named in the message; it is listed because plain "setsearchpath"
    // takes in subfolders, which the slot records as flag 1.
    EXPECT_TRUE(in_search(tree.full("sub/deeper")));
    EXPECT_EQ(slot_label(2), "mine");
    EXPECT_EQ(slot_flags(2), 1);
    // Only containment is checked, as the slot may spell the folder with more in front than the
    // native name.
    EXPECT_NE(slot_path(2).find(tree.dir), std::string::npos);

    // The single argument 3 empties slot 3 and leaves the list alone.
    const qlong before = path_listcount(*path_searchlist());
    // The count is taken before this store because filling a slot directly must not alter the list
    // either.
    store(3, "Qor HD:/three", "three");
    atom three[] = {L(3)};
    path_setsearchpath(nullptr, gensym("setsearchpath"), 1, three);
    EXPECT_EQ(slot_path(3), "<none>");
    EXPECT_EQ(slot_label(3), "<none>");
    EXPECT_EQ(path_listcount(*path_searchlist()), before);
}

TEST_F(PathSlots, NonrecursiveUnresolvedAndHelpVariants) {
    fs::create_directories(tree.full("sub/deeper"));
    atom args[] = {S(tree.full("sub").c_str())};
    // The message name decides whether subfolders are taken in. With no leading number the folder
    // goes to the first empty slot, which is slot 1 after the reset.
    path_setsearchpath(nullptr, gensym("setsearchpath_nonrecursive"), 1, args);
    EXPECT_TRUE(in_search(tree.full("sub")));
    EXPECT_FALSE(in_search(tree.full("sub/deeper")));
    EXPECT_EQ(slot_flags(1), 0) << "the first empty slot";

    // A name that resolves nowhere builds nothing; the slot is still stored.
    const qlong before = path_listcount(*path_searchlist());
    atom missing[] = {L(5), S(tree.full("missing").c_str())};
    path_setsearchpath(nullptr, gensym("setsearchpath"), 2, missing);
    EXPECT_EQ(path_listcount(*path_searchlist()), before);
    EXPECT_NE(slot_path(5).find("missing"), std::string::npos);
    // Nonsense arguments change nothing and never fail.
    atom odd[] = {F(1.5), L(7), L(8)};
    // None of these atoms is a folder name, and the next call has no arguments at all; both still
    // answer 0.
    EXPECT_EQ(path_setsearchpath(nullptr, gensym("setsearchpath"), 3, odd), 0);
    EXPECT_EQ(path_setsearchpath(nullptr, gensym("setsearchpath"), 0, nullptr), 0);

    const qlong help_before = path_listcount(*path_helplist());
    path_sethelppath(nullptr, gensym(tree.full("sub").c_str()));
    // The two new entries are "sub" and "sub/deeper".
    EXPECT_EQ(path_listcount(*path_helplist()), help_before + 2) << "with its subfolders";
    symbol *s = nullptr;
    path_getprefstring(3, 0, &s);
    EXPECT_NE(std::string(s->name).find("/sub"), std::string::npos);
    path_sethelppath(nullptr, gensym("<none>"));
    EXPECT_EQ(path_getprefstring(3, 0, &s), 1);
    int16_t sub = 0;
    path_frompathname(tree.full("sub").c_str(), &sub, nullptr);
    // The help list is separate from the search list that TearDown tidies, so the folder is taken
    // out of it here.
    path_removefromlist(path_helplist(), sub);
}

} // namespace

namespace {

// The slots kept between runs: written in one step at shut-down, read
// back at start-up with their folders built into the search list.
TEST_F(PathSlots, SlotsSurviveARestart) {
    // The preferences get a folder of their own, so its whole content can be compared below.
    qor::test::TempFolder prefs{"qor_searchprefs"};
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(prefs.dir.c_str(), &folder, nullptr), 0);
    EXPECT_EQ(qor::path_writeprefpaths(folder), 0);
    EXPECT_FALSE(fs::exists(prefs.full("qorsearchpaths.json"))) << "nothing stored, nothing written";

    fs::create_directories(tree.full("sub/deeper"));
    store(2, tree.full("sub").c_str(), "with \"quotes\" and spaces", 1);
    store(4, "Qor HD:/gone/away", "gone", 0);
    path_setprefstring(3, 0, gensym("Qor HD:/help"), 0, nullptr, 0);
    ASSERT_EQ(qor::path_writeprefpaths(folder), 0);
    // An exact match of the folder's content also shows that saving leaves no temporary file
    // behind.
    EXPECT_EQ(qor::test::folder_tree(prefs.dir), std::set<std::string>{"qorsearchpaths.json"});

    // Emptying the slots first means that whatever is read afterwards came from the file.
    qor::path_resetprefs();
    qor::path_readprefpaths(folder);
    EXPECT_NE(slot_path(2).find("/sub"), std::string::npos);
    EXPECT_EQ(slot_label(2), "with \"quotes\" and spaces");
    EXPECT_EQ(slot_flags(2), 1);
    // The text of a slot is restored even when its folder cannot be found, and the empty slot 3
    // between two used ones keeps its place, so the numbers do not shift.
    EXPECT_EQ(slot_path(4), "Qor HD:/gone/away");
    EXPECT_EQ(slot_path(3), "<none>");
    EXPECT_EQ(path_getprefsize(1), 4);
    // The earlier stores built nothing, so this entry comes from reading the file, with the
    // subfolder included because slot 2 was saved with flag 1.
    EXPECT_TRUE(in_search(tree.full("sub/deeper")));
}

// A damaged file is reported and kept aside whole; the next save writes a
// sound file.
TEST_F(PathSlots, AnUnreadableSlotFileIsReportedAndKept) {
    qor::test::TempFolder prefs{"qor_searchprefs"};
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(prefs.dir.c_str(), &folder, nullptr), 0);
    // Entries come in threes: path, label, flags. The cases are text cut short, a wrong outer
    // type, an incomplete three, and a bad three followed by a good one.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {{"{ \"searchpaths\" : [ \"Qor HD:/x\", ", "unreadable"},
                 {"[ 1, 2 ]", "unreadable"},
                 {"{ \"searchpaths\" : [ \"Qor HD:/x\", \"l\" ] }", "malformed"},
                 {"{ \"searchpaths\" : [ 5, \"l\", 1, \"Qor HD:/ok\", \"ok\", 0 ] }", "malformed"}};
    for (const auto &c : cases) {
        qor::path_resetprefs();
        prefs.put("qorsearchpaths.json", c.text);
        // A fresh capture in each round keeps a message of an earlier case from satisfying this
        // one.
        qor::test::PostCapture posts;
        qor::path_readprefpaths(folder);
        EXPECT_TRUE(posts.contains(c.message)) << c.text;
        EXPECT_TRUE(posts.contains("qorsearchpaths-unreadable.json")) << c.text;
        EXPECT_EQ(prefs.text("qorsearchpaths-unreadable.json"), c.text);
        EXPECT_EQ(qor::path_writeprefpaths(folder), 0);
        EXPECT_EQ(prefs.text("qorsearchpaths-unreadable.json"), c.text);
    }
    // The slots still hold the last case, since the reset runs only at the start of a round. The
    // bad first three keeps slot 1, so the good one stays in slot 2.
    EXPECT_EQ(slot_path(2), "Qor HD:/ok") << "the good slot of a partly bad file is restored";
}

} // namespace

namespace {

// A slot number no user could fill is bad input: refused with an error,
// never allocated for.
TEST_F(PathSlots, AbsurdSlotNumbersAreRefused) {
    qor::test::PostCapture posts;
    atom args[] = {L(2000000000), S("Qor HD:/far")};
    // The refusal shows only in the posted error; the message itself still answers 0.
    EXPECT_EQ(path_setsearchpath(nullptr, gensym("setsearchpath"), 2, args), 0);
    EXPECT_TRUE(posts.contains("out of range"));
    EXPECT_EQ(path_getprefsize(1), 1);
    store(4096, "Qor HD:/last");
    EXPECT_EQ(slot_path(4096), "Qor HD:/last");
    // Slot 4096 is already filled, so the loop stops at 4095. No empty slot is then left, and a
    // store with -1 would have to grow the array past the bound.
    for (qlong slot = 1; slot < 4096; ++slot)
        store(slot, "Qor HD:/full");
    // The earlier refusal posted the same words, so they must be cleared before the next check.
    posts.clear();
    store(-1, "Qor HD:/more");
    EXPECT_TRUE(posts.contains("out of range"));
    EXPECT_EQ(path_getprefsize(1), 4096);
}

} // namespace
