// The undo manager: serial numbers given at push and kept through undo and
// redo, the tops of empty stacks, and replays that undo edits in reverse.
#include "undo_fixture.h"

namespace qor::test {
namespace {

// Works the undo manager on live patchers, partly through its own calls and partly through the
// controller that fronts it. Edits and transactions fill the undo stack, undo and redo move
// commands between the stacks, and the box value shows which invocations were replayed. The serial
// on top of the undo stack identifies the current state, so much here turns on which number is
// left there.
class UndoManagerTest : public UndoTest {};

TEST_F(UndoManagerTest, PushNumbersAndClearsRedoWhileUndoAndRedoKeepSerials) {
    object *p = patcher();
    TestBox *b = box(p);
    undomanager *u = manager_of(p);
    EXPECT_EQ(undomanager_undo(u), -1) << "nothing to undo";
    EXPECT_EQ(undomanager_redo(u), -1);
    for (qlong v : {1, 2, 3}) {
        edit(p, b, v, ("edit " + std::to_string(v)).c_str());
        // The clock moves on after each edit so that the three stay separate commands.
        test_now() += 1000;
    }
    EXPECT_EQ(undomanager_topserialnumber(u), 3);
    EXPECT_STREQ(undomanager_topundoname(u), "edit 3");
    ASSERT_EQ(undomanager_undo(u), 0);
    ASSERT_EQ(undomanager_undo(u), 0);
    // Undoing edit 3 gives 2, undoing edit 2 gives 1.
    EXPECT_EQ(value(b), 1);
    EXPECT_EQ(undomanager_topserialnumber(u), 1);
    EXPECT_STREQ(undomanager_topredoname(u), "edit 2");
    ASSERT_EQ(undomanager_redo(u), 0);
    EXPECT_EQ(value(b), 2);
    EXPECT_EQ(undomanager_topserialnumber(u), 2) << "redo does not renumber";

    // Serial 2 is on top and 3 waits for redo. The push drops 3, yet the new command gets 4, so a
    // number is not used for two different states.
    edit(p, b, 9, "other");
    EXPECT_FALSE(undomanager_canredo(u)) << "a push clears the redo stack";
    EXPECT_EQ(undomanager_topserialnumber(u), 4) << "the counter never goes back";
}

TEST_F(UndoManagerTest, EmptyStacksAnswerTheSavedSerialAndEmptyNames) {
    object *p = patcher();
    undomanager *u = manager_of(p);
    // With no command to ask, the saved serial stands in as the number of the current state.
    u->u_savedserial = 12;
    EXPECT_EQ(undomanager_topserialnumber(u), 12);
    EXPECT_STREQ(undomanager_topundoname(u), "");
    EXPECT_STREQ(undomanager_topredoname(u), "");
    EXPECT_EQ(undomanager_topundocategory(u), gensym(""));
    EXPECT_EQ(undomanager_topredocategory(u), gensym(""));
    EXPECT_FALSE(undomanager_canundo(u));
    EXPECT_FALSE(undomanager_canredo(u));
}

TEST_F(UndoManagerTest, UndoRunsTheUndoListInReverseOfRecordingAndMarksTheReplay) {
    object *p = patcher();
    TestBox *b = box(p);
    object *c = controller_of(p);
    jpatchercontroller_begintransaction(c, "three steps");
    // Three records in one transaction make one command: a single undo sets 2, 1, 0 and a single
    // redo sets 1, 2, 3.
    for (qlong v : {1, 2, 3})
        record_setvalue(p, b, v);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(value(b), 3);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(value(b), 0) << "the undo of the first step runs last";
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(value(b), 3) << "the do list runs in recording order";
    // Both the replay mark and the current command must be cleared once the replay is over.
    EXPECT_FALSE(undomanager_inside_undo_or_redo(manager_of(p)));
    EXPECT_EQ(undomanager_currentcommand(manager_of(p)), nullptr);
}

// Commands name a box by its id and not by its address, so they still work after the box is freed
// and another takes its id.
TEST_F(UndoManagerTest, ABoxMadeAgainIsFoundByTheRecordedMonikers) {
    object *p = patcher();
    TestBox *b = box(p);
    symbol *old_id = b->b.b_id;
    edit(p, b, 5);
    object_free(b);
    TestBox *again = box(p);
    jbox_set_id(&again->b, old_id);
    // Values are kept by box id, so the new box would otherwise inherit the 5 of the old one.
    box_values().clear();
    ASSERT_EQ(jpatchercontroller_undo(controller_of(p)), 0);
    EXPECT_EQ(value(again), 0);
    ASSERT_EQ(jpatchercontroller_redo(controller_of(p)), 0);
    EXPECT_EQ(value(again), 5);
}

} // namespace
} // namespace qor::test
