// The slots of functions only the API framework reaches: each hands over
// the function of its own name.
#include "apilink/framework_slots.h"
#include "qor/spawn.h"
#include "qor/texteditor.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameworkSlotsTest, EachSlotHandsOverTheFunctionOfItsName) {
    EXPECT_EQ(qor::framework_slot("spawn_new"),
              reinterpret_cast<qor::FrameworkFunction>(spawn_new));
    EXPECT_EQ(qor::framework_slot("spawn_kill"),
              reinterpret_cast<qor::FrameworkFunction>(spawn_kill));
    EXPECT_EQ(qor::framework_slot("syntax_addtoken"),
              reinterpret_cast<qor::FrameworkFunction>(syntax_addtoken));
    EXPECT_EQ(qor::framework_slot("spawn"), nullptr);
    EXPECT_EQ(qor::framework_slot(nullptr), nullptr);
}

} // namespace
