/*
** tests/patcher/undo/undo_fixture.h
** Undoable edits for the undo tests: a value per box that an edit sets
** through the controller, recorded the way the controller's edit
** operations record (monikers in the arguments, the previous value in the
** undo invocation), and a clock the tests move by hand.
*/
#pragma once

#include "../patcher_fixture.h"

#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/moniker.h"
#include "patcher/undo/undo_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/object.h"

#include <map>
#include <string>

namespace qor::test {

// The document the edits change: box id -> value.
inline std::map<std::string, qlong> &box_values() {
    static std::map<std::string, qlong> values;
    return values;
}

// The edit operation as undo and redo run it: (box moniker, value).
inline void *controller_test_setvalue(object *c, symbol *, qlong argc, atom *argv) {
    jpatchercontroller *x = controller_record(c);
    if (!x || argc < 2 || argv[0].a_type != ATOM_OBJ)
        return nullptr;
    object *box = jpatcher_objectformoniker(x->c_patcher, argv[0].a_w.w_obj);
    if (box)
        box_values()[reinterpret_cast<jbox *>(box)->b_id->name] = atom_getlong(argv + 1);
    return nullptr;
}

inline void install_test_edit() {
    static bool done = [] {
        jpatchercontroller_initclass();
        object *probe = jpatchercontroller_new(nullptr);
        class_addmethod(object_class(probe), M(controller_test_setvalue), "test_setvalue",
                        ATOM_GIMME, 0);
        object_free(probe);
        return true;
    }();
    (void)done;
}

// The hand-moved clock of transactions.
inline double &test_now() {
    static double now = 1000.0;
    return now;
}

class UndoTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        install_test_edit();
        box_values().clear();
        saved_hooks_ = controller_hooks();
        controller_hooks().now = [] { return test_now(); };
        test_now() = 1000.0;
    }
    void TearDown() override {
        PatcherTest::TearDown();
        controller_hooks() = saved_hooks_;
    }

    static object *controller_of(object *p) { return record(p)->controller; }
    static undomanager *manager_of(object *p) {
        return jpatchercontroller_undomanager(controller_of(p));
    }
    static qlong value(TestBox *b) { return box_values()[id(b)]; }

    // One edit of the kind the controller records: a named transaction
    // whose do sets the value and whose undo restores the previous one.
    void record_setvalue(object *p, TestBox *b, qlong v) {
        object *c = controller_of(p);
        atom args[2];
        atom_setobj(args, jpatcher_monikerforobject(p, &b->b.b_ob));
        atom_setlong(args + 1, v);
        undoable_command *open = jpatchercontroller_opencommand(c);
        undoable_command_add_do_invocation(
            open, invocation_new(c, gensym("test_setvalue"), 2, args), nullptr, nullptr);
        atom undo[2];
        atom_setobj(undo, jpatcher_monikerforobject(p, &b->b.b_ob));
        atom_setlong(undo + 1, value(b));
        undoable_command_add_undo_invocation(
            open, invocation_new(c, gensym("test_setvalue"), 2, undo), nullptr, nullptr);
        box_values()[id(b)] = v;
    }
    void edit(object *p, TestBox *b, qlong v, const char *name = "set value") {
        object *c = controller_of(p);
        jpatchercontroller_begintransaction(c, name);
        record_setvalue(p, b, v);
        jpatchercontroller_endtransaction(c);
    }

private:
    ControllerHooks saved_hooks_{};
};

} // namespace qor::test
