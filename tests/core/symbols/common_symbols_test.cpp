// The common-symbols table: its fixed slot order, word 0, and that it is
// built once from the same symbols gensym hands out.
#include "core/symbols/common_symbols.h"

#include "qor/commonsyms.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

// Slots count from 1 because word 0 holds the number 500 instead of a symbol, which is why the
// block is one eight-byte word longer than the slot count.
TEST(CommonSymbols, SlotsHoldTheirTextsInTheFixedOrder) {
    common_symbols_table *t = common_symbols_gettable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sysmem_ptrsize(t), qlong{(COMMON_SYMBOLS_SLOTS + 1) * 8});
    EXPECT_EQ(t->cs_word0, 500);
    auto *words = reinterpret_cast<qlong *>(t);
    EXPECT_EQ(words[0], 500);

    // Samples from both ends and the middle: a text added or dropped shifts every later slot, so
    // the higher samples catch it.
    const struct {
        int slot;
        const char *text;
    } cases[] = {{1, "_preset"},  {2, "abbrev"},  {125, "<default>"},  {161, ","},
                 {164, " "},      {903, "nobox"}, {920, "notevalues"}, {921, ""},
                 {922, "notify"}, {1453, "zzz"},  {1454, "Sans Serif"}};
    for (const auto &c : cases) {
        symbol *s = COMMON_SYMBOL(t, c.slot);
        ASSERT_NE(s, nullptr) << "slot " << c.slot;
        EXPECT_STREQ(s->name, c.text) << "slot " << c.slot;
        // External objects read slot n at byte offset 8 n.
        EXPECT_EQ(reinterpret_cast<symbol *>(words[c.slot]), s) << "slot " << c.slot;
    }
    EXPECT_EQ(COMMON_SYMBOL(t, 921), gensym(""));
}

TEST(CommonSymbols, EverySlotIsTheSymbolGensymGivesForItsText) {
    common_symbols_table *t = common_symbols_gettable();
    ASSERT_NE(t, nullptr);
    for (int n = 1; n <= COMMON_SYMBOLS_SLOTS; n++) {
        symbol *s = COMMON_SYMBOL(t, n);
        ASSERT_NE(s, nullptr) << "slot " << n;
        // The text array counts from 0, so slot 922 is checked against index 921.
        EXPECT_STREQ(s->name, qor::common_symbol_texts[n - 1]) << "slot " << n;
        // Compares pointers, since an equal text in a separate symbol would not do.
        EXPECT_EQ(gensym(s->name), s) << "slot " << n;
    }
}

TEST(CommonSymbols, ASecondInitKeepsTheTable) {
    common_symbols_table *t = common_symbols_gettable();
    // Read before the repeated inits, so the later comparison shows that neither of them replaced
    // the symbol.
    symbol *notify = COMMON_SYMBOL(t, 922);
    common_symbols_init();
    mess_init();
    EXPECT_EQ(common_symbols_gettable(), t);
    EXPECT_EQ(COMMON_SYMBOL(t, 922), notify);
    EXPECT_EQ(t->cs_word0, 500);
}
