// The box-colour table: the factory colours, which slots change, the
// exact-match search, the developer line of every read, and the
// preference file written as "boxcolor" messages that read back without
// writing again.
#include "styles/colors/box_colors.h"
#include "tests/files/preferences/settings_home.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "styles/colors/jcolor.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qor::test {
namespace {

// Exercises a table of sixteen colour slots with 16-bit channels, first in memory and then through
// its preference file. Both fixtures restore the factory colours before and after a test, because
// the table outlives the fixture. Reads go through a helper whose preset output shows whether a
// slot was written at all. The file tests add a settings folder where a saved file is inspected or
// a prepared one is loaded.
bool same(const t_boxcolor &a, const t_boxcolor &b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The preset 1, 2, 3 survives when box_getcolor writes nothing, so a slot outside the table comes
// back as exactly that.
t_boxcolor slot(qlong n) {
    t_boxcolor c = {1, 2, 3};
    box_getcolor(nullptr, n, &c);
    return c;
}

class BoxColors : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        boxcolor_reset();
    }
    void TearDown() override { boxcolor_reset(); }
};

TEST_F(BoxColors, OnlySlotsOneToFifteenChange) {
    const t_boxcolor red = {0xFF00, 0, 0};
    struct Case {
        qlong slot;
        bool changes;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {15, true}, {16, false}};
    // Slots -1 and 16 only have to be accepted without effect; the table has no entry for them to
    // compare.
    for (const Case &c : cases) {
        boxcolor_reset();
        boxcolor_setcolor(c.slot, &red, 0);
        if (c.slot >= 0 && c.slot <= 15) {
            EXPECT_EQ(same(slot(c.slot), red), c.changes) << c.slot;
        }
    }
    boxcolor_reset();
    boxcolor_setcolor(0, &red, 0);
    EXPECT_TRUE(same(slot(0), {0xAAAA, 0xAAAA, 0xAAAA})) << "slot 0 stays grey";
    EXPECT_TRUE(same(slot(15), {0xFFFF, 0x8A3C, 0xD709}));
}

TEST_F(BoxColors, SearchMatchesEveryChannelExactly) {
    const t_boxcolor red = {0xFF00, 0, 0};
    boxcolor_setcolor(3, &red, 0);
    // 0xFFFF and 0xFF00 share the high byte 255, so a search on 8-bit channels would return 3
    // here.
    const t_boxcolor nearly = {0xFFFF, 0, 0};
    const t_boxcolor first = {0xCCCC, 0x9C28, 0x6147};
    EXPECT_EQ(boxcolor_rgb2index(&red), 3);
    EXPECT_EQ(boxcolor_rgb2index(&nearly), -1);
    EXPECT_EQ(boxcolor_rgb2index(&first), 1);
    EXPECT_EQ(boxcolor_rgb2index(nullptr), -1);
}

TEST_F(BoxColors, EveryReadPostsItsDeveloperLineOnce) {
    PostCapture posts;
    slot(2);
    slot(7);
    EXPECT_EQ(posts.count("box_getcolor: we need a simple way to do this."), 2u);
    EXPECT_EQ(posts.count("", POST_KIND_ERROR), 0u);
}

TEST_F(BoxColors, ASlotOutsideTheTableLeavesTheOutputAndSaysSo) {
    // The low 32 bits of 1 << 40 are zero, so an index narrowed to 32 bits would read slot 0
    // instead of being refused. A new capture in each pass keeps the count per slot.
    for (qlong n : {-1LL, 16LL, 1LL << 40}) {
        PostCapture posts;
        EXPECT_TRUE(same(slot(n), {1, 2, 3})) << n;
        EXPECT_EQ(posts.count("box_getcolor: no box colour", POST_KIND_ERROR), 1u) << n;
    }
}

class BoxColorFile : public SettingsHome {
protected:
    void SetUp() override {
        SettingsHome::SetUp();
        boxcolor_reset();
    }
    void TearDown() override {
        boxcolor_reset();
        SettingsHome::TearDown();
    }
};

TEST_F(BoxColorFile, SavedFileHoldsOneUnsavingMessagePerSlotAndReadsBack) {
    const t_boxcolor red = {0xFF00, 0x0100, 0};
    boxcolor_setcolor(3, &red, 1);
    const std::string saved = text("qorboxcolors.txt");
    // The file holds the high byte of each channel: 0xAAAA gives 170, 0x8A3C gives 138 and 0x0100
    // gives 1. The closing 0 is the save flag.
    for (const char *line : {"qor boxcolor 0 170 170 170 0;\r", "qor boxcolor 3 255 1 0 0;\r",
                             "qor boxcolor 15 255 138 215 0;\r"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;

    // Without this reset slot 3 would still be red in memory and the check after loading would
    // prove nothing. Red returns exactly because its low bytes are zero: 255 becomes 0xFF00.
    boxcolor_reset();
    put("qorboxcolors.txt", "qor boxcolor 0 1 2 3 0;\rqor boxcolor 3 255 1 0 0;\r");
    boxcolor_init();
    EXPECT_TRUE(same(slot(3), red));
    EXPECT_TRUE(same(slot(0), {0xAAAA, 0xAAAA, 0xAAAA})) << "a line for slot 0 is ignored";
    EXPECT_EQ(text("qorboxcolors.txt"), "qor boxcolor 0 1 2 3 0;\rqor boxcolor 3 255 1 0 0;\r")
        << "reading never writes";
}

TEST_F(BoxColorFile, OnlyBoxColourLinesAreReadEveryOtherIsPostedAndNotRun) {
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_clear();
    jcolor_new(gensym("patcher_bg"), &grey, &grey, 0, nullptr, nullptr);
    // Five lines are refused: another message, too few values, a symbol as a channel, one value
    // too many, and no leading qor. Only slots 8 and 9 are well formed.
    const std::string file = "qor setcolor patcher_bg 1. 0. 0. 1.;\r"
                             "qor boxcolor 4 1 2;\r"
                             "qor boxcolor 5 a 0 0 0;\r"
                             "qor boxcolor 6 1 2 3 0 9;\r"
                             "boxcolor 7 1 2 3 0;\r"
                             "qor boxcolor 8 255 0 0 1;\r"
                             "qor boxcolor 9 0 255 0 0;\r";
    put("qorboxcolors.txt", file);
    PostCapture posts;
    boxcolor_init();
    EXPECT_EQ(posts.count("qorboxcolors.txt: ignored a line", POST_KIND_ERROR), 5u);
    EXPECT_TRUE(posts.contains("qor setcolor patcher_bg"));
    jrgba on = {};
    jcolor_getcolor(gensym("patcher_bg"), &on, nullptr);
    EXPECT_DOUBLE_EQ(on.red, 0.5) << "the file cannot send other messages";
    boxcolor_reset();
    // The factory colour is read after a reset and before the load, so a refused line that still
    // changed its slot would show.
    for (qlong n : {4, 5, 6, 7}) {
        t_boxcolor factory = slot(n);
        boxcolor_init();
        EXPECT_TRUE(same(slot(n), factory)) << n;
        boxcolor_reset();
    }
    boxcolor_init();
    EXPECT_TRUE(same(slot(8), {0xFF00, 0, 0}));
    EXPECT_TRUE(same(slot(9), {0, 0xFF00, 0}));
    EXPECT_EQ(text("qorboxcolors.txt"), file) << "a save flag in the file never writes it";
    jcolor_clear();
}

} // namespace
} // namespace qor::test
