// Parameters through the controller: a parameter's attribute by name,
// bank edits with their undo names, and mapping edits in the
// "parameter_map" category, each undone and redone.
#include "edit_fixture.h"
#include "support/post_capture.h"
#include "../../parameters/host_devices.h"
#include "../../parameters/record/registration_support.h"

#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/hub/patcher_parameters.h"
#include "qor/attr.h"

#include <cstddef>
#include <functional>

namespace qor::test {
namespace {

// Exercises parameter attributes, banks and mappings by sending controller edits and comparing the
// resulting state as short text. Each case starts with one patcher, its hub and two registered
// parameters, "cutoff" and "reso", with the banks cleared. The longer cases keep a list of states,
// one more than there are edits, then undo back through the list and redo to its end. Failed edits
// are checked for two things besides their result: no new step, and no transaction left open.
class EditParameters : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        p_ = patcher();
        c_ = controller_of(p_);
        host::make_device(p_, "liveowner"); // banks live only in the host
        hub_ = parameter_get_hub_for_patcher(p_, 1);
        param_ = register_parameter(make(p_, 0, 0), "cutoff");
        ASSERT_NE(param_, nullptr);
        // A known starting value, which differs from the 0.9 the first case sets and is what its
        // undo must bring back.
        param_->speedlim = 0.5;
        // Registered only for its name, which the bank and mapping cases need as a second
        // parameter.
        ASSERT_NE(register_parameter(make(p_, 0, 40), "reso"), nullptr);
        ASSERT_NE(param_banks_getbanks(hub_), nullptr);
        param_banks_clear(hub_); // the default bank 0 aside, the cases start empty
    }
    // Gives a bank as "name:first,second". Eight slots are asked for and the first two shown, with
    // an empty slot as "-", so a bank B holding only reso reads "B:reso,-". A change in slots
    // three to eight would not show.
    std::string bank(qlong index) const {
        atom slots[8];
        param_banks_getbankparamnames(hub_, index, 8, slots);
        std::string s = std::string(param_banks_getbankname(hub_, index)->name) + ":" +
                        atom_getsym(slots)->name + "," + atom_getsym(slots + 1)->name;
        return s;
    }
    object *p_ = nullptr, *c_ = nullptr, *hub_ = nullptr;
    param_object *param_ = nullptr;
};

TEST_F(EditParameters, ParameterAttributeUndoesAndRedoes) {
    // The atoms are the parameter's name, the attribute, the number of values and the values.
    EXPECT_EQ(send(c_, "setparameterattr",
                   {sym("cutoff"), sym("parameter_speedlim"), lng(1), num(0.9)}),
              0);
    EXPECT_DOUBLE_EQ(param_->speedlim, 0.9);
    EXPECT_EQ(steps(p_), 1u);
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_DOUBLE_EQ(param_->speedlim, 0.5);
    ASSERT_EQ(jpatchercontroller_redo(c_), 0);
    EXPECT_DOUBLE_EQ(param_->speedlim, 0.9);
    struct Case {
        const char *why;
        std::vector<atom> args;
    };
    // Each row breaks one rule of the message: no count or value, a count of 2 followed by a
    // single value, and a name that no parameter has.
    const Case refused[] = {
        {"too few atoms", {sym("cutoff"), sym("parameter_speedlim")}},
        {"fewer values than counted", {sym("cutoff"), sym("parameter_speedlim"), lng(2), num(1)}},
        {"no such parameter", {sym("gain"), sym("parameter_speedlim"), lng(1), num(1)}},
    };
    for (const Case &k : refused) {
        EXPECT_EQ(send(c_, "setparameterattr", k.args), -1) << k.why;
        // An early return that left its transaction open would draw later edits into it, so this
        // is checked after every refusal.
        EXPECT_EQ(jpatchercontroller_insidetransaction(c_), 0) << k.why;
    }
    // Still the one step from the accepted change at the top.
    EXPECT_EQ(steps(p_), 1u);
}

TEST_F(EditParameters, UndoFindsARenamedParameterUnderItsNewName) {
    ASSERT_EQ(send(c_, "setparameterattr",
                   {sym("cutoff"), sym("parameter_longname"), lng(1), sym("mixer")}),
              0);
    // The hub follows the rename, and another parameter takes the old name.
    EXPECT_EQ(object_parameter_get_param_object(p_, gensym("mixer")), &param_->ob);
    EXPECT_EQ(object_parameter_get_param_object(p_, gensym("cutoff")), nullptr);
    // With the old name taken again, an undo that looked the parameter up by "cutoff" would change
    // this one instead.
    param_object *decoy = register_parameter(make(p_, 0, 80), "cutoff");
    ASSERT_NE(decoy, nullptr);
    // The undo wants to give back "cutoff", finds it in use by the decoy, and ends at "cutoff[1]".
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_EQ(param_->longname, gensym("cutoff[1]"))
        << "the renamed one is renamed back, to a name still free";
    EXPECT_EQ(object_parameter_get_param_object(p_, gensym("mixer")), nullptr);
    EXPECT_EQ(decoy->longname, gensym("cutoff")) << "the other parameter is left alone";
}

TEST_F(EditParameters, BankEditsUndoWithTheirNamesAndSlots) {
    object *box = make(p_, 0, 0);
    // The field after lists all banks in order once the edit is done, each in the form that bank()
    // gives.
    struct Step {
        const char *message;
        std::vector<atom> args;
        const char *undoname; // the transactions key, shown as its own text here
        std::vector<std::string> after;
    };
    // The rows build on each other. Inserting B at index 0 pushes A to index 1, so the edit at
    // index 1 reaches A. That edit names one parameter, so only the first slot changes and
    // "A:cutoff,reso" becomes "C:reso,reso". Deleting index 0 then takes B away.
    const Step steps_[] = {
        {"parameterbanks_newbank", {obj(box), lng(-1), sym("A"), sym("cutoff"), sym("reso")},
         "parameterbanks_newbank", {"A:cutoff,reso"}},
        {"parameterbanks_newbank", {obj(box), lng(0), sym("B"), sym("reso")},
         "parameterbanks_newbank", {"B:reso,-", "A:cutoff,reso"}},
        {"parameterbanks_editbank", {obj(box), lng(1), sym("C"), sym("reso")},
         "parameterbanks_editbank", {"B:reso,-", "C:reso,reso"}},
        {"parameterbanks_deletebank", {obj(box), lng(0)}, "parameterbanks_newbank", {"C:reso,reso"}},
    };
    // Starts with one entry, the empty list of banks, so states[i] is what stands after i edits
    // and the last undo has something to compare with.
    std::vector<std::vector<std::string>> states{{}};
    for (const Step &s : steps_) {
        test_now() += 1000; // steps of one name made at once would merge
        ASSERT_EQ(send(c_, s.message, s.args), 0) << s.message;
        EXPECT_STREQ(jpatchercontroller_topundoname(c_), s.undoname) << s.message;
        std::vector<std::string> now;
        for (qlong i = 0; i < param_banks_getbankcount(hub_); i++)
            now.push_back(bank(i));
        EXPECT_EQ(now, s.after) << s.message;
        states.push_back(now);
    }
    // Back through every step, then forward again.
    for (size_t i = states.size() - 1; i > 0; i--) {
        // Undoing edit i must lead to states[i - 1]. All banks are read again each time, so a bank
        // put back at the wrong index fails as well.
        ASSERT_EQ(jpatchercontroller_undo(c_), 0);
        std::vector<std::string> now;
        for (qlong k = 0; k < param_banks_getbankcount(hub_); k++)
            now.push_back(bank(k));
        EXPECT_EQ(now, states[i - 1]) << "undo to state " << i - 1;
    }
    // Redoes as many steps as were undone, and the state is looked at only after the last one.
    for (size_t i = 1; i < states.size(); i++)
        ASSERT_EQ(jpatchercontroller_redo(c_), 0);
    EXPECT_EQ(bank(0), "C:reso,reso");
}

// Undoing a bank made past the end deletes that bank alone: the fillers
// it brought stay, as any delete leaves the banks before it, and redoing
// makes the same bank again after them.
TEST_F(EditParameters, UndoingABankPastTheEndKeepsItsFillers) {
    object *box = make(p_, 0, 0);
    ASSERT_EQ(send(c_, "parameterbanks_newbank", {obj(box), lng(-1), sym("A"), sym("cutoff")}), 0);
    test_now() += 1000;
    // Asking for index 3 while only bank 0 exists brings in banks 1 and 2 as fillers, which makes
    // four in all.
    ASSERT_EQ(send(c_, "parameterbanks_newbank", {obj(box), lng(3), sym("D"), sym("reso")}), 0);
    EXPECT_EQ(param_banks_getbankcount(hub_), 4);
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_EQ(param_banks_getbankcount(hub_), 3) << "fillers 1 and 2 stay";
    EXPECT_EQ(bank(0), "A:cutoff,-");
    // A filler has no name and no parameters, so only the separators and the two empty slots are
    // left.
    EXPECT_EQ(bank(2), ":-,-");
    ASSERT_EQ(jpatchercontroller_redo(c_), 0);
    EXPECT_EQ(param_banks_getbankcount(hub_), 4);
    EXPECT_EQ(bank(3), "D:reso,-");
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    // The first undo takes D away again, the second removes A, and the fillers move down from 1
    // and 2 to 0 and 1.
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_EQ(bank(0), ":-,-") << "the first bank's delete left the fillers in its place";
}

TEST_F(EditParameters, AFailedBankEditLeavesNoStep) {
    PostCapture posts;
    object *box = make(p_, 0, 0);
    // The banks were cleared in SetUp, so index 3 does not exist and the delete has to report it.
    EXPECT_NE(send(c_, "parameterbanks_deletebank", {obj(box), lng(3)}), 0);
    EXPECT_NE(send(c_, "parameterbanks_newbank", {obj(box), lng(-1)}), 0) << "too few atoms";
    EXPECT_EQ(steps(p_), 0u);
    EXPECT_EQ(jpatchercontroller_insidetransaction(c_), 0);
    EXPECT_TRUE(posts.contains("cannot delete missing bank 3"));
    // A second patcher with no parameter registered in it, as the one from SetUp already has its
    // hub.
    object *bare = patcher();
    EXPECT_EQ(send(controller_of(bare), "parameterbanks_newbank", {lng(0), lng(-1), sym("A")}), -1)
        << "a patcher without a hub";
}

// Describes a mapping from a MIDI source to a parameter. The caller owns the dictionary and frees
// it.
dictionary *mapping(const char *src, const char *dst) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, gensym("srctype"), gensym("midi"));
    dictionary_appendsym(d, gensym("srcname"), gensym(src));
    dictionary_appendsym(d, gensym("dstname"), gensym(dst));
    return d;
}

// Lists which of the two parameters are mapped, in a fixed order. Both give "cutoff,reso"
// whichever was mapped first, so the result can be compared as plain text.
std::string mapped(object *p) {
    std::string out;
    for (const char *name : {"cutoff", "reso"})
        if (parameter_map_ismapped(p, gensym("midi"), gensym(name)))
            out += std::string(out.empty() ? "" : ",") + name;
    return out;
}

TEST_F(EditParameters, MappingEditsCarryTheCategoryAndUndo) {
    // Both dictionaries are used again by later steps and by the failing update, so they are freed
    // only at the end.
    dictionary *a = mapping("7.ctrl", "cutoff"), *b = mapping("8.ctrl", "reso");
    struct Step {
        const char *what;
        std::function<qerr()> edit;
        std::string after;
    };
    // The update swaps mapping a for b, which leaves only reso. Creating a again, this time by
    // message, gives both, and deleting b leaves cutoff.
    const Step steps_[] = {
        {"create", [&] { return jpatchercontroller_mapping_create(c_, a, 1); }, "cutoff"},
        {"update", [&] { return jpatchercontroller_mapping_update(c_, a, b); }, "reso"},
        {"create", [&] { return qerr(send(c_, "mapping_create", {obj(&a->d_ob)})); }, "cutoff,reso"},
        {"delete", [&] { return jpatchercontroller_mapping_delete(c_, b, 1); }, "cutoff"},
    };
    // The first entry stands for the table before any edit, as the last undo is compared with it.
    std::vector<std::string> states{""};
    for (const Step &s : steps_) {
        test_now() += 1000;
        ASSERT_EQ(s.edit(), 0) << s.what;
        EXPECT_EQ(jpatchercontroller_topundocategory(c_), gensym("parameter_map")) << s.what;
        EXPECT_EQ(mapped(p_), s.after) << s.what;
        states.push_back(s.after);
    }
    for (size_t i = states.size() - 1; i > 0; i--) {
        ASSERT_EQ(jpatchercontroller_undo(c_), 0);
        EXPECT_EQ(mapped(p_), states[i - 1]) << "undo to state " << i - 1;
    }
    for (size_t i = 1; i < states.size(); i++)
        ASSERT_EQ(jpatchercontroller_redo(c_), 0);
    EXPECT_EQ(mapped(p_), "cutoff");
    // After the redos only a is in the table, so an update that starts from b has nothing to
    // replace.
    EXPECT_EQ(jpatchercontroller_mapping_update(c_, b, a), -1) << "the old mapping is not there";
    EXPECT_EQ(jpatchercontroller_insidetransaction(c_), 0);
    object_free(a);
    object_free(b);
}

TEST_F(EditParameters, MappingStateUndoesBackToAnEmptyTable) {
    dictionary *a = mapping("7.ctrl", "cutoff");
    dictionary *state = dictionary_new();
    // A second patcher serves only to produce a state dictionary with one mapping in it, so the
    // table of p_ is untouched until the controller applies that state.
    object *q = patcher();
    parameter_map_docreate_direct(q, a);
    parameter_map_appendtodictionary(q, state);
    ASSERT_EQ(jpatchercontroller_mapping_state(c_, state), 0);
    EXPECT_EQ(mapped(p_), "cutoff");
    EXPECT_EQ(jpatchercontroller_topundocategory(c_), gensym("parameter_map"));
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_EQ(mapped(p_), "") << "the table before held nothing";
    ASSERT_EQ(jpatchercontroller_redo(c_), 0);
    EXPECT_EQ(mapped(p_), "cutoff");
    object_free(a);
    object_free(state);
}

// Creating without applying records the step for a change the caller
// already made: undo takes it away.
TEST_F(EditParameters, ACreateNotAppliedIsRecordedForTheCallersChange) {
    dictionary *a = mapping("7.ctrl", "cutoff");
    // The wrapper encloses both the direct change and its recording, so the two are closed
    // together as one thing to undo.
    ASSERT_EQ(jpatchercontroller_wrapper_begin(c_, gensym("mapping_create")), 0);
    parameter_map_docreate_direct(p_, a);
    // The last argument is 0, so the mapping is recorded without being made. Elsewhere in these
    // tests it is 1 and the call makes the mapping itself.
    ASSERT_EQ(jpatchercontroller_mapping_create(c_, a, 0), 0);
    jpatchercontroller_wrapper_end(c_, 0);
    EXPECT_EQ(mapped(p_), "cutoff");
    ASSERT_EQ(jpatchercontroller_undo(c_), 0);
    EXPECT_EQ(mapped(p_), "");
    object_free(a);
}

} // namespace
} // namespace qor::test
