// Transactions of the editing controller: merging by name within the
// merge time, nesting, empty and cancelled transactions, the wrapper pair,
// names from commands, menus and interface text, and the notices to views.
#include "../undo/undo_fixture.h"

#include "patcher/notify/patcher_notify.h"
#include "qor/registry.h"

namespace qor::test {
namespace {

// A client of a view: every notice it hears, as its message name.
struct Listener {
    // The object header stays first, because object_alloc's result is cast to Listener. The heard
    // vector is borrowed from the test and not freed with the listener.
    object ob;
    std::vector<std::string> *heard;
};

// Keeps the message name alone and ignores the sender and data, so tests compare plain lists of
// strings in the order the notices arrived.
void *listener_notify(Listener *x, symbol *, symbol *message, void *, void *) {
    x->heard->push_back(message->name);
    return nullptr;
}

qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("undo_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, M(listener_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class TransactionTest : public UndoTest {
protected:
    // A view of p whose notices land in heard.
    object *heard_view(object *p, std::vector<std::string> *heard) {
        object *v = view(p, &unused_);
        auto *l = static_cast<Listener *>(object_alloc(listener_class()));
        // Set before attaching, so that a notice arriving from then on finds a vector to write to.
        l->heard = heard;
        object_attach_byptr_register(l, v, gensym("nobox"));
        listeners_.push_back(&l->ob);
        return v;
    }
    void TearDown() override {
        // The listeners go before the base class tears down its patchers and views. Their heard
        // pointers lead to locals of the test body, which no longer exist at this point, so a late
        // notice must not reach them.
        for (object *l : listeners_)
            object_free(l);
        UndoTest::TearDown();
    }
    // Drops every other notice a view sends, so the expected lists stay exact while order and
    // repeats of these two are kept.
    static std::vector<std::string> transaction_notices(const std::vector<std::string> &all) {
        std::vector<std::string> out;
        for (const auto &s : all)
            if (s == "begintransaction" || s == "endtransaction")
                out.push_back(s);
        return out;
    }

private:
    std::vector<std::string> unused_;
    std::vector<object *> listeners_;
};

TEST_F(TransactionTest, TheSameNameMergesWithinTheMergeTimeOnly) {
    // The steps column is the undo stack's size after two "setattr" edits. The merge limit is
    // exclusive: 150 ms gives one step, exactly 200 ms gives two. In the last case "other" comes
    // after 25 ms and the second "setattr" 50 ms later, 75 ms after the first. That is well within
    // the time, yet there are three steps, because the newest one has another name.
    const struct {
        const char *why;
        double gap;
        const char *between; // another transaction in the gap, or null
        size_t steps;
    } cases[] = {
        {"150 ms apart", 150, nullptr, 1},
        {"250 ms apart", 250, nullptr, 2},
        {"exactly 200 ms apart", 200, nullptr, 2},
        {"another name between", 50, "other", 3},
    };
    for (const auto &k : cases) {
        // A new patcher for each case starts with its own empty undo stack, while the test clock
        // simply runs on.
        object *p = patcher();
        TestBox *b = box(p);
        edit(p, b, 1, "setattr");
        if (k.between) {
            test_now() += k.gap / 2;
            edit(p, b, 2, k.between);
        }
        test_now() += k.gap;
        edit(p, b, 3, "setattr");
        undomanager *u = manager_of(p);
        EXPECT_EQ(u->u_undostack->size(), k.steps) << k.why;
        // However many steps there are, undoing them all gets back to 0.
        while (undomanager_canundo(u))
            undomanager_undo(u);
        EXPECT_EQ(value(b), 0) << k.why;
    }
}

TEST_F(TransactionTest, AMergedCommandIsPushedAgainWithAFreshSerial) {
    object *p = patcher();
    TestBox *b = box(p);
    edit(p, b, 1, "nudge");
    test_now() += 100;
    edit(p, b, 2, "nudge");
    // The first edit takes serial 1. The merge puts the combined command back under serial 2, so
    // the number grows although the stack still holds one command.
    EXPECT_EQ(jpatchercontroller_topserialnumber(controller_of(p)), 2);
    EXPECT_EQ(manager_of(p)->u_undostack->size(), 1u);
}

TEST_F(TransactionTest, NestedBeginsKeepTheOuterName) {
    object *p = patcher();
    TestBox *b = box(p);
    object *c = controller_of(p);
    jpatchercontroller_begintransaction(c, "outer");
    jpatchercontroller_begintransaction(c, "inner");
    record_setvalue(p, b, 4);
    // Ending the inner level succeeds but only steps the nesting down from two to one. The
    // recorded change becomes undoable, under the name "outer", when the second end closes the
    // last level.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_TRUE(jpatchercontroller_insidetransaction(c)) << "the outer level is still open";
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "outer");
    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1) << "nothing is open";
}

TEST_F(TransactionTest, AnEmptyTransactionLeavesBothStacksAndSaysNothing) {
    object *p = patcher();
    TestBox *b = box(p);
    object *c = controller_of(p);
    std::vector<std::string> heard;
    heard_view(p, &heard);
    edit(p, b, 1, "one");
    // Undoing "one" fills the redo stack and empties the undo stack, so the checks below can tell
    // whether the empty transaction touched either.
    jpatchercontroller_undo(c);
    ASSERT_TRUE(jpatchercontroller_canredo(c));
    // Drops the notices of the edit and its undo. What remains is the begin notice, which is sent
    // before anyone can know that the transaction will stay empty; no end notice follows it.
    heard.clear();
    jpatchercontroller_begintransaction(c, "nothing");
    EXPECT_TRUE(jpatchercontroller_currenttransactionisempty(c));
    jpatchercontroller_endtransaction(c);
    EXPECT_TRUE(jpatchercontroller_canredo(c)) << "the redo stack is not cleared";
    EXPECT_FALSE(jpatchercontroller_canundo(c));
    EXPECT_EQ(transaction_notices(heard), (std::vector<std::string>{"begintransaction"}));
}

TEST_F(TransactionTest, CancelWithUndoFirstRestoresAndRecordsNothing) {
    object *p = patcher();
    TestBox *b = box(p);
    object *c = controller_of(p);
    edit(p, b, 1, "before");
    test_now() += 1000;
    jpatchercontroller_begintransaction(c, "cancelled");
    record_setvalue(p, b, 2);
    record_setvalue(p, b, 3);
    // The 1 asks for the recorded changes to be undone first. Both go, from 3 through 2 back to 1,
    // the value left by the "before" step, and that step stays on top of the stack.
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    EXPECT_EQ(value(b), 1);
    EXPECT_EQ(manager_of(p)->u_undostack->size(), 1u);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "before");
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 0), -1);
}

TEST_F(TransactionTest, TheWrapperPairAbandonsOnRequestAndStandsAsideDuringReplays) {
    object *p = patcher();
    TestBox *b = box(p);
    object *c = controller_of(p);
    jpatchercontroller_wrapper_begin(c, gensym("boxgroup_create_wrapper"));
    record_setvalue(p, b, 1);
    // The 1 here means abandon, which differs from cancelling with undo above: the record is
    // dropped but the box keeps its new value 1.
    jpatchercontroller_wrapper_end(c, 1);
    EXPECT_FALSE(jpatchercontroller_canundo(c)) << "abandoned: nothing recorded";
    EXPECT_EQ(value(b), 1) << "and nothing undone";

    jpatchercontroller_wrapper_begin(c, gensym("boxgroup_create_wrapper"));
    record_setvalue(p, b, 2);
    jpatchercontroller_wrapper_end(c, 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "boxgroup_create_wrapper")
        << "a key without interface text reads as itself";

    // Raised by hand to imitate a running undo. The wrapper then opens nothing, so there is no
    // matching wrapper_end, and the counter is lowered again so that the patcher is left as it
    // was.
    manager_of(p)->u_insideundo++;
    jpatchercontroller_wrapper_begin(c, gensym("x"));
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    manager_of(p)->u_insideundo--;
}

TEST_F(TransactionTest, NamesComeFromCommandsMenusAndInterfaceText) {
    object *p = patcher();
    object *c = controller_of(p);
    // Runs begin, reads the name of the command left open, then ends it. The name is copied into a
    // string before the end, since the open command should not be relied on afterwards. Nothing is
    // recorded in between, so these transactions are empty and add no steps.
    auto name_of = [&](auto begin) {
        begin();
        std::string name = jpatchercontroller_opencommand(c)->c_name;
        jpatchercontroller_endtransaction(c);
        return name;
    };
    // Checked before the hooks below are set, so no label can be found and the name is empty.
    EXPECT_EQ(name_of([&] { jpatchercontroller_begintransaction_command(c, gensym("cut")); }), "")
        << "no such command";
    controller_hooks().command_label = [](symbol *s) -> const char * {
        return s == gensym("cut") ? "Cut" : nullptr;
    };
    controller_hooks().menu_title = [](symbol *s) -> const char * {
        return s == gensym("alignmenu") ? "Align" : nullptr;
    };
    // Answers only for the "transactions" table, so getting "Typing" also proves that the lookup
    // uses that table.
    controller_hooks().localize = [](symbol *table, symbol *key) -> const char * {
        return table == gensym("transactions") && key == gensym("typing") ? "Typing" : nullptr;
    };
    EXPECT_EQ(name_of([&] { jpatchercontroller_begintransaction_command(c, gensym("cut")); }),
              "Cut");
    EXPECT_EQ(name_of([&] {
                  jpatchercontroller_begintransaction_submenu_command(c, gensym("alignmenu"),
                                                                      gensym("cut"));
              }),
              "Align Cut");
    // With no label for "none", the menu title stands alone, without a trailing space.
    EXPECT_EQ(name_of([&] {
                  jpatchercontroller_begintransaction_submenu_command(c, gensym("alignmenu"),
                                                                      gensym("none"));
              }),
              "Align");
    EXPECT_EQ(name_of([&] { jpatchercontroller_begintransaction_localized(c, gensym("typing")); }),
              "Typing");
    EXPECT_EQ(name_of([&] {
                  jpatchercontroller_begintransaction(c, "x");
                  jpatchercontroller_renametransaction_localized(c, gensym("typing"));
              }),
              "Typing");
    // The last transaction was ended inside name_of, so there is none left to rename.
    EXPECT_EQ(jpatchercontroller_renametransaction_localized(c, gensym("typing")), -1);
}

TEST_F(TransactionTest, NoticesGoToTheCurrentViewElseToEveryView) {
    object *p = patcher();
    TestBox *b = box(p);
    std::vector<std::string> first, second;
    object *v1 = heard_view(p, &first);
    heard_view(p, &second);
    edit(p, b, 1);
    const std::vector<std::string> both{"begintransaction", "endtransaction"};
    EXPECT_EQ(transaction_notices(first), both);
    EXPECT_EQ(transaction_notices(second), both);

    first.clear();
    second.clear();
    // Until this call no view is current and both views hear each notice. Afterwards v1 alone is
    // told.
    jpatchercontroller_setpatcherview(controller_of(p), v1);
    // Moves past the 200 ms merge time, so the second edit cannot join the first.
    test_now() += 1000;
    edit(p, b, 2);
    EXPECT_EQ(transaction_notices(first), both);
    EXPECT_TRUE(transaction_notices(second).empty());
}

TEST_F(TransactionTest, AnEndedTransactionMakesThePatcherDirtyAndUndoCleansIt) {
    object *p = patcher();
    TestBox *b = box(p);
    qlong dirty = 0;
    edit(p, b, 1);
    // The return value is the dirty state being tested; the variable passed in is not checked.
    EXPECT_TRUE(jpatcher_getdirty_fun(p, &dirty));
    jpatchercontroller_undo(controller_of(p));
    EXPECT_FALSE(jpatcher_getdirty_fun(p, &dirty));
}

} // namespace
} // namespace qor::test
