// The controller's message table as other code calls it: the direct calls
// through word arguments, which answer their value themselves, and every
// atom-list operation with no atoms or with atoms of the wrong kinds,
// which must refuse and never crash or leave a transaction open.
#include "edit_fixture.h"

#include <string>

namespace qor::test {
namespace {

// Sends the controller messages by name and compares what comes back with the C functions or with
// the state of the patcher. Direct messages go through object_method and answer a pointer-sized
// word that the test casts; atom-list operations go through send or object_method_typed. After an
// edit or a refusal the tests look at the undo names, the number of steps and whether a
// transaction is still open. The fixture adds nothing of its own to EditTest.
class ControllerMessages : public EditTest {};

// The answer is one untyped word. The caller must cast it to what the message really returns: a C
// string for the names, a symbol for the category, a qlong for flags and result codes.
void *send_words(object *c, const char *message) { return object_method(c, gensym(message)); }

TEST_F(ControllerMessages, UndoNamesAreTheAnswersOfTheirMessages) {
    object *p = patcher();
    object *c = controller_of(p);
    auto name = [&](const char *message) {
        return std::string(static_cast<const char *>(send_words(c, message)));
    };
    EXPECT_EQ(name("topundoname"), "");
    EXPECT_EQ(name("topredoname"), "");
    // Symbols are interned, so comparing the pointers compares the names.
    EXPECT_EQ(static_cast<symbol *>(send_words(c, "topundocategory")), gensym(""));
    TestBox *b = box(p);
    edit(p, b, 7, "nudge");
    EXPECT_EQ(name("topundoname"), "nudge");
    EXPECT_EQ(reinterpret_cast<qlong>(send_words(c, "canundo")), 1);
    EXPECT_EQ(reinterpret_cast<qlong>(send_words(c, "topserialnumber")),
              jpatchercontroller_topserialnumber(c));
    // The undo moves the one step across: its name leaves the undo side, which is empty again, and
    // appears on the redo side.
    send_words(c, "undo");
    EXPECT_EQ(name("topundoname"), "");
    EXPECT_EQ(name("topredoname"), "nudge");
    EXPECT_EQ(reinterpret_cast<qlong>(send_words(c, "canredo")), 1);
    send_words(c, "redo");
    EXPECT_EQ(value(b), 7);
}

TEST_F(ControllerMessages, TransactionsByWordArguments) {
    object *p = patcher();
    object *c = controller_of(p);
    TestBox *b = box(p);
    // The name travels as a plain C string in a word argument, not as a symbol or an atom.
    object_method(c, gensym("begintransaction"), "by message");
    record_setvalue(p, b, 3);
    EXPECT_EQ(reinterpret_cast<qlong>(send_words(c, "endtransaction")), 0);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "by message");
    // The transaction was closed by the call before, so a second end finds none open and answers
    // -1 instead of 0.
    EXPECT_EQ(reinterpret_cast<qlong>(send_words(c, "endtransaction")), -1);
    object_method(c, gensym("begintransaction"), "dropped");
    record_setvalue(p, b, 4);
    // The argument 1 asks for the recorded change to be undone before the transaction is dropped:
    // the value goes from 4 back to the 3 of the finished transaction.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(c, gensym("canceltransaction"), 1L)), 0);
    EXPECT_EQ(value(b), 3) << "cancelled with undo first";
}

TEST_F(ControllerMessages, CreateAndConnectAreDirectCalls) {
    object *p = patcher();
    object *c = controller_of(p);
    dictionary *d = dictionary_fromtext("@qorclass ctl_editbox @patching_rect 10 10 50 20");
    auto *made = static_cast<object *>(object_method(c, gensym("createobject"), d, 0L));
    // The test frees the dictionary itself as soon as the call returns; the box made from it stays
    // in the patcher and is used below.
    object_free(d);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(boxcount(p), 1u);
    object *other = make(p, 10, 100);
    test_now() += 1000; // both are named "insertobject": keep them apart
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(c, gensym("connectobjects"), made, 0L, other,
                                                    0L, nullptr)),
              0);
    EXPECT_NE(jpatcher_getpatchline(p, made, 0, other, 0), nullptr);
    // One step for the created box and one for the connection. The box from make() was put there
    // without the controller's undo and adds none.
    EXPECT_EQ(steps(p), 2u);
}

TEST_F(ControllerMessages, DependencyOperationsRefuseAndRecordNothing) {
    object *p = patcher();
    object *c = controller_of(p);
    for (const char *m : {"adddependency", "setdependency", "removedependency",
                          "restoredependencies"})
        EXPECT_EQ(send(c, m, {sym("x.txt"), sym("TEXT")}), -1) << m;
    EXPECT_EQ(steps(p), 0u);
}

// Every atom-list operation, given nothing or atoms it cannot use (none
// names a box, so the clipboard operations leave the display's clipboard
// alone).
TEST_F(ControllerMessages, AtomListOperationsSurviveWrongArguments) {
    const char *messages[] = {
        "moveboxes", "sizeboxes", "setboxrect", "fixwidth", "alignboxes", "alignboxes_specific",
        "distribute", "setzorder", "bringtofront", "sendtoback", "bringforward", "sendbackward",
        "includebg", "excludebg", "newobjects", "removeobjects", "entertext", "copy", "cut",
        "pastereplace", "replace", "duplicate", "newlines", "removelines", "completeconnection",
        "alignlines", "route", "hide", "show", "ignoreclick", "respondtoclick",
        "addtopresentation", "removefrompresentation", "setattr", "setpatcherattr",
        "setglobalattr", "setparameterattr", "adddependency", "setdependency",
        "removedependency", "restoredependencies", "replacesnapshot", "addsnapshot",
        "deletesnapshot", "movesnapshot", "namesnapshot", "autosavesnapshot",
        "parameterbanks_newbank", "parameterbanks_deletebank", "parameterbanks_editbank",
        "boxgroup_create", "boxgroup_delete", "boxgroup_append", "boxgroup_remove",
        "mapping_state", "mapping_update", "mapping_delete", "mapping_create"};
    object *p = patcher();
    object *c = controller_of(p);
    make(p, 0, 0);
    // A valid object that is neither a box nor a patcher, for operations that check only that an
    // atom holds an object.
    dictionary *loose = dictionary_new();
    std::vector<std::vector<atom>> lists = {
        {},
        {sym("patching_rect")},
        {lng(-3)},
        {num(1.5), sym("")},
        {obj(&loose->d_ob)},
        {obj(&loose->d_ob), obj(&loose->d_ob), lng(2)},
        {sym("patching_rect"), lng(-5), lng(2), num(1)},
        {lng(1), sym("x"), lng(2), sym("y"), lng(3)},
        {obj(p), obj(c)}, // objects that are no boxes
    };
    for (const char *m : messages) {
        // A misspelled or dropped name would otherwise go through the loop without testing
        // anything, so its method must be found first.
        ASSERT_NE(object_getmethod(c, gensym(m)), nullptr) << m << " is in the table";
        for (auto &args : lists) {
            atom rv;
            // The answers are not compared, as they differ by operation. What counts is that the
            // call returns and that a transaction it may have begun is closed. The same controller
            // serves the whole loop, so one left open would also show under the messages that
            // follow.
            object_method_typed(c, gensym(m), qlong(args.size()), args.data(), &rv);
            EXPECT_FALSE(jpatchercontroller_insidetransaction(c)) << m;
        }
    }
    // Freed only after the last message, because three of the lists point to it.
    object_free(loose);
}

} // namespace
} // namespace qor::test
