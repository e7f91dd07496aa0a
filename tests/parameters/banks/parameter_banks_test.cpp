// The banks of a device's parameter hub in the host: numbering after
// inserts and deletes, filler banks closing gaps, slot names the hub does
// not know or cannot automate, the edit forms, the queries, the default
// banks from mapping indices, the deferred step the device hears, and the
// dictionary form a document keeps, also through a hub that keeps no list.
#include "../../patcher/patcher_fixture.h"
#include "patcher/patcher_services.h"
#include "support/post_capture.h"
#include "../host_devices.h"
#include "../record/registration_support.h"

#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/patcher_parameters.h"
#include "qor/dictionary.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

class ParameterBanks : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p_ = patcher();
        host::make_device(p_, "liveowner");
        hub_ = parameter_get_hub_for_patcher(p_, 1);
        ASSERT_NE(hub_, nullptr);
        for (const char *name : {"cutoff", "reso", "drive"})
            params_.push_back(register_parameter(&box(p_)->b.b_ob, name));
        // None of the three parameters has a mapping index, so the default list is a single bank
        // with no name and no slots, which banks() prints as ":".
        ASSERT_NE(param_banks_getbanks(hub_), nullptr);
        EXPECT_EQ(banks(), (std::vector<std::string>{":"})) << "bank 0 is always made";
        param_banks_clear(hub_); // the cases start from no bank
        // The queue runs before the log is emptied. A step left over from the setup would
        // otherwise reach the device during a case and be counted there.
        sched_dequeue();
        host::log().heard.clear();
    }
    // Compares whole entries. The device's log writes arguments after the message name, so a bare
    // "bankschanged" matches a message that came without any.
    size_t heard(const char *what) const {
        size_t n = 0;
        for (const std::string &s : host::log().heard)
            n += s == what;
        return n;
    }
    // Callers pass data() of the result on to the hub, so they hold the vector in a variable until
    // the call is over.
    static std::vector<atom> names(std::initializer_list<const char *> list) {
        std::vector<atom> out;
        for (const char *n : list) {
            atom a;
            atom_setsym(&a, gensym(n));
            out.push_back(a);
        }
        return out;
    }
    // An index of -1 appends. Names fill the slots from 0 upwards, and "-" leaves a slot empty.
    // Without slots the count is 0 and the pointer may be null, which the hub has to accept.
    qerr add(qlong index, const char *name, std::initializer_list<const char *> slots = {}) {
        std::vector<atom> a = names(slots);
        return param_banks_newbank_fromcontroller(hub_, nullptr, index, gensym(name),
                                                  qlong(a.size()), a.data());
    }
    // Each bank as "name:slot1,slot2,..." (slots up to the last filled).
    std::vector<std::string> banks() const {
        std::vector<std::string> out;
        for (qlong i = 0; i < param_banks_getbankcount(hub_); i++) {
            atom slots[8];
            param_banks_getbankparamnames(hub_, i, 8, slots);
            int last = 7;
            // Drops the empty tail but keeps inner gaps, so positions stay readable: "-", "drive"
            // and six more "-" stop at last = 1 and give "-,drive". A bank with no slot filled
            // ends at -1 and prints nothing after the colon.
            while (last >= 0 && atom_getsym(slots + last) == gensym("-"))
                last--;
            std::string s = std::string(param_banks_getbankname(hub_, i)->name) + ":";
            for (int k = 0; k <= last; k++)
                s += std::string(k ? "," : "") + atom_getsym(slots + k)->name;
            out.push_back(s);
        }
        return out;
    }
    object *p_ = nullptr;
    object *hub_ = nullptr;
    std::vector<param_object *> params_; // cutoff, reso, drive
};

TEST_F(ParameterBanks, TheHubLivesWithItsHolderAndIsMadeOnlyWhenAsked) {
    object *other = patcher();
    // With 0 the call just looks for a hub, with 1 it also makes one. The lookup has to come first
    // here, while this patcher still has none.
    EXPECT_EQ(parameter_get_hub_for_patcher(other, 0), nullptr);
    object *sub = subpatcher(p_);
    patcher_setparent(sub, p_);
    EXPECT_EQ(parameter_get_hub_for_patcher(sub, 0), hub_) << "a subpatcher uses its holder's";
    EXPECT_EQ(parameter_get_hub_for_patcher(p_, 1), hub_) << "made once";
    // The name is resolved from the subpatcher, so the search has to climb to the parent's hub.
    // The answer is the record's object header, hence the comparison with the address of ob.
    EXPECT_EQ(object_parameter_get_param_object(sub, gensym("reso")), &params_[1]->ob);
    EXPECT_EQ(object_parameter_get_param_object(sub, gensym("gain")), nullptr);
    object_free(sub);
}

TEST_F(ParameterBanks, InsertingDeletingAndGapsKeepTheNumbering) {
    struct Case {
        const char *what;
        std::vector<std::string> expected;
    };
    ASSERT_EQ(add(-1, "A", {"cutoff"}), 0);
    ASSERT_EQ(add(-1, "B", {"reso"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "B:reso"})) << "appended";
    ASSERT_EQ(add(1, "C"), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "C:", "B:reso"}))
        << "an index in use inserts before it";
    // Three banks use indices 0 to 2, so asking for 5 puts fillers at 3 and 4 and E lands exactly
    // where it was asked for.
    ASSERT_EQ(add(5, "E", {"-", "drive"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "C:", "B:reso", ":", ":", "E:-,drive"}))
        << "a gap is closed by fillers";
    // Index 3 holds a filler, so D takes its place and the count stays 6. A plain insert would
    // have moved E from 5 to 6.
    ASSERT_EQ(add(3, "D"), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "C:", "B:reso", "D:", ":", "E:-,drive"}))
        << "a filler is replaced, not pushed along";
    // Deleting closes the gap: the banks after index 1 move down by one, the remaining filler
    // included, so E goes from 5 to 4.
    ASSERT_EQ(param_banks_deletebank_fromcontroller(hub_, nullptr, 1), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "B:reso", "D:", ":", "E:-,drive"}));
    EXPECT_EQ(param_banks_getbankcount(hub_), 5);
    EXPECT_EQ(param_banks_getbankname(hub_, -3), gensym("A")) << "a negative index is bank 0";
}

TEST_F(ParameterBanks, FailuresPostAndChangeNothing) {
    PostCapture posts;
    // A name that cannot be resolved costs its own slot and not the bank: slots 1 and 2 stay
    // empty, drive keeps slot 3 and the call still answers 0.
    ASSERT_EQ(add(-1, "A", {"cutoff", "nosuch", "", "drive"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff,-,-,drive"}));
    EXPECT_TRUE(posts.contains("parameter 'nosuch' not found"));
    struct Case {
        qerr result;
        const char *post;
    };
    std::vector<atom> one = names({"reso"});
    // The calls run while this array is being filled, against a list of one bank, and the loop
    // below merely checks what they left behind. The last two rows pass a null name and an object
    // that is not a hub. A null post means no text is checked for that row.
    const Case cases[] = {
        {param_banks_editbank_fromcontroller(hub_, nullptr, 4, gensym("X"), 1, one.data()),
         "cannot edit missing bank 4"},
        {param_banks_deletebank_fromcontroller(hub_, nullptr, 2), "cannot delete missing bank 2"},
        {add(100000, "far"), "bad index for parameter bank"},
        {param_banks_newbank_fromcontroller(hub_, nullptr, 0, nullptr, 0, nullptr), nullptr},
        {param_banks_newbank_fromcontroller(p_, nullptr, 0, gensym("X"), 0, nullptr), nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.result, -1) << (c.post ? c.post : "");
        if (c.post) {
            EXPECT_TRUE(posts.contains(c.post)) << c.post;
        }
    }
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff,-,-,drive"}));
    param_banks_deletebank_fromcontroller(hub_, nullptr, 0);
    EXPECT_EQ(param_banks_deletebank_fromcontroller(hub_, nullptr, 0), -1);
    EXPECT_TRUE(posts.contains("cannot delete Best of Bank"));
}

TEST_F(ParameterBanks, EditsTakeANameListOrSlotPairs) {
    ASSERT_EQ(add(-1, "A", {"cutoff", "reso"}), 0);
    // A list shorter than the bank overwrites from slot 0 and leaves the rest alone, so reso stays
    // in slot 1.
    std::vector<atom> list = names({"drive"});
    ASSERT_EQ(param_banks_editbank_fromcontroller(hub_, nullptr, 0, gensym("-"), 1, list.data()), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{":drive,reso"})) << "\"-\" names nothing";
    // A list that starts with a number is read as pairs of slot and name. Here 3 puts cutoff in
    // slot 3, 9 lies past the last slot (7) and is passed over, and the final 0 has no name, so
    // drive stays in slot 0. The edit as a whole still succeeds.
    atom pairs[5];
    atom_setlong(pairs, 3);
    atom_setsym(pairs + 1, gensym("cutoff"));
    atom_setlong(pairs + 2, 9); // no such slot
    atom_setsym(pairs + 3, gensym("reso"));
    atom_setlong(pairs + 4, 0); // alone at the end
    ASSERT_EQ(param_banks_editbank_fromcontroller(hub_, nullptr, 0, gensym("B"), 5, pairs), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"B:drive,reso,-,cutoff"}));
}

TEST_F(ParameterBanks, TheDocumentKeepsTheBanksAndRebuildsTheRestFromTheRecords) {
    ASSERT_EQ(add(-1, "A", {"cutoff"}), 0);
    // Index 2 leaves a filler at 1, so the saved form has to carry an empty bank as well for the
    // count of 3 to come back.
    ASSERT_EQ(add(2, "C", {"drive"}), 0);
    dictionary *doc = dictionary_new();
    object_method(hub_, gensym("appendtodictionary"), doc);
    object *parameters = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("parameters"), &parameters), QERR_NONE);
    // The section belongs to doc and is not freed by itself. doc therefore has to live until the
    // restore that reads from pd is done.
    auto *pd = reinterpret_cast<dictionary *>(parameters);
    // A key that no hub writes. If it turned up in the second save, the old section would have
    // been copied through instead of built anew.
    dictionary_appendsym(pd, gensym("kept"), gensym("as written"));

    object *q = patcher();
    host::make_device(q, "juv_device");
    object *other = parameter_get_hub_for_patcher(q, 1);
    // The new patcher has no parameter called drive at this point. add() would leave such a slot
    // empty, while a restore must keep the name.
    object_method(other, gensym("restorefromdictionary"), pd);
    EXPECT_EQ(param_banks_getbankcount(other), 3);
    EXPECT_EQ(param_banks_getbankname(other, 2), gensym("C"));
    atom slots[8];
    param_banks_getbankparamnames(other, 2, 8, slots);
    EXPECT_EQ(atom_getsym(slots), gensym("drive")) << "a document's names are kept as written";
    register_parameter(&box(q)->b.b_ob, "level");
    dictionary *again = dictionary_new();
    object_method(other, gensym("appendtodictionary"), again);
    object *p2 = nullptr;
    ASSERT_EQ(dictionary_getdictionary(again, gensym("parameters"), &p2), QERR_NONE);
    auto *section = reinterpret_cast<dictionary *>(p2);
    EXPECT_TRUE(dictionary_hasentry(section, gensym("parameterbanks")));
    EXPECT_FALSE(dictionary_hasentry(section, gensym("kept")))
        << "the section is made from the records at each save";
    object_free(doc);
    object_free(again);

    dictionary *none = dictionary_new();
    // This hub has neither parameters nor banks, so saving must leave the document without even an
    // empty section.
    object_method(parameter_get_hub_for_patcher(patcher(), 1), gensym("appendtodictionary"), none);
    EXPECT_FALSE(dictionary_hasentry(none, gensym("parameters"))) << "nothing to keep";
    object_free(none);
}

TEST_F(ParameterBanks, DefaultBanksFollowTheMappingIndices) {
    // A separate patcher is used because the fixture's hub has already made its default list, and
    // from parameters with no mapping.
    object *q = patcher();
    host::make_device(q, "liveowner");
    object *hub = parameter_get_hub_for_patcher(q, 1);
    struct Given {
        const char *name;
        qlong mapping;
    };
    // Mapping indices count from 1 with eight to a bank, and 0 means not mapped. For index 10, (10
    // - 1) / 8 gives bank 1 and (10 - 1) % 8 gives slot 1. The field is written straight into the
    // record, so it has to be set before the banks are first asked for.
    for (const Given &g : {Given{"a", 1}, Given{"b", 2}, Given{"c", 10}, Given{"none", 0}})
        register_parameter(&box(q)->b.b_ob, g.name)->mapping_index = g.mapping;
    ASSERT_NE(param_banks_getbanks(hub), nullptr);
    ASSERT_EQ(param_banks_getbankcount(hub), 2);
    atom slots[8];
    param_banks_getbankparamnames(hub, 0, 8, slots);
    const char *bank0[8] = {"a", "b", "-", "-", "-", "-", "-", "-"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(atom_getsym(slots + i), gensym(bank0[i])) << "bank 0 slot " << i;
    param_banks_getbankparamnames(hub, 1, 8, slots);
    // Slot 0 of bank 1 would be mapping index 9, which no parameter here has. It stays empty and c
    // does not slide down into it.
    EXPECT_EQ(atom_getsym(slots), gensym("-"));
    EXPECT_EQ(atom_getsym(slots + 1), gensym("c")) << "index 10 is bank 1's second slot";
}

TEST_F(ParameterBanks, BlobAndFileParametersStayOutOfBanks) {
    PostCapture posts;
    // The types change after registration, so the refusal has to come from looking at the record
    // when the bank is made.
    params_[2]->type = PARAM_TYPE_FILE;
    params_[1]->type = PARAM_TYPE_BLOB;
    ASSERT_EQ(add(-1, "A", {"cutoff", "reso", "drive"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff"}));
    EXPECT_TRUE(posts.contains("parameter 'drive' cannot be automated (nor in a bank)"));
    EXPECT_TRUE(posts.contains("parameter 'reso' cannot be automated (nor in a bank)"));
}

TEST_F(ParameterBanks, QueriesFillPastTheEightSlotsAndForMissingBanks) {
    ASSERT_EQ(add(-1, "A", {"-", "reso", "cutoff"}), 0);
    // Ten entries are asked for though a bank has eight slots. The call must write all ten, or the
    // caller would read uninitialised values at 8 and 9.
    int32_t indices[10];
    ASSERT_EQ(param_banks_getbankparameters(hub_, -1, 10, indices), 0);
    // The expected numbers are looked up by name, so the case does not depend on how the hub
    // orders its parameters.
    const qlong reso = param_hub_get_param_index(hub_, gensym("reso"));
    const qlong cutoff = param_hub_get_param_index(hub_, gensym("cutoff"));
    const int32_t expected[10] = {-1, int32_t(reso), int32_t(cutoff), -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(indices[i], expected[i]) << "slot " << i;
    atom names[10];
    ASSERT_EQ(param_banks_getbankparamnames(hub_, 0, 10, names), 0);
    EXPECT_EQ(atom_getsym(names + 1), gensym("reso"));
    EXPECT_EQ(atom_getsym(names + 9), gensym("-"));
    // A missing bank is not an error for a query: it answers 0 and the three entries asked for
    // hold -1.
    ASSERT_EQ(param_banks_getbankparameters(hub_, 7, 3, indices), 0);
    EXPECT_EQ(indices[0], -1) << "a missing bank leaves the fill";
    // The numbers are cast to qlong because a message call has no parameter types to convert a
    // plain int. A null answer is the 0 of the direct call.
    EXPECT_EQ(object_method(hub_, gensym("getbankparameters"), qlong(0), qlong(3), indices),
              nullptr);
    EXPECT_EQ(indices[1], int32_t(reso)) << "the same through the hub's message";
}

TEST_F(ParameterBanks, TheDeviceHearsOneDeferredStepPerBurst) {
    std::vector<atom> one = names({"cutoff"});
    // These edits go in as messages to the hub, the route that notifies the device. Three inserts,
    // one edit and one delete make five changes, which must reach it as a single step.
    for (qlong i = 0; i < 3; i++)
        ASSERT_EQ(object_method(hub_, gensym("newbank"), nullptr, qlong(-1), gensym("B"),
                                qlong(1), one.data()),
                  nullptr);
    ASSERT_EQ(object_method(hub_, gensym("editbank"), nullptr, qlong(1), gensym("C"), qlong(1),
                            one.data()),
              nullptr);
    ASSERT_EQ(object_method(hub_, gensym("deletebank"), nullptr, qlong(2)), nullptr);
    EXPECT_EQ(heard("bankschanged"), 0u) << "nothing before the queue runs";
    sched_dequeue();
    EXPECT_EQ(heard("bankschanged"), 1u);
    EXPECT_EQ(banks(), (std::vector<std::string>{"B:cutoff", "C:cutoff"}));
    // add() calls the controller's function directly. The count below must therefore stay at 1
    // even after the queue has run again.
    ASSERT_EQ(add(-1, "D"), 0);
    sched_dequeue();
    EXPECT_EQ(heard("bankschanged"), 1u) << "the controller's edits queue nothing";
    // An error code travels back in the pointer a message returns, so -1 is compared as a pointer
    // value.
    EXPECT_EQ(object_method(hub_, gensym("deletebank"), nullptr, qlong(-2)),
              reinterpret_cast<void *>(qlong{-1}));
}

TEST_F(ParameterBanks, TheStateAttributeAnswersAndReplacesTheList) {
    ASSERT_EQ(add(-1, "A", {"cutoff"}), 0);
    ASSERT_EQ(add(2, "C", {"drive"}), 0);
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(hub_, gensym("parameterbanks_state"), &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    auto *state = static_cast<dictionary *>(atom_getobj(argv));
    // The caller frees the atom array but goes on using the dictionary it pointed to, which it
    // also owns and frees at the end.
    sysmem_freeptr(argv);
    ASSERT_NE(state, nullptr);
    // Inserting X before A makes four banks. Setting the saved state must then remove a bank too,
    // which shows that it replaces the list and does not merge into it.
    ASSERT_EQ(add(0, "X"), 0);
    EXPECT_EQ(banks().size(), 4u);
    atom a;
    atom_setobj(&a, state);
    ASSERT_EQ(object_attr_setvalueof(hub_, gensym("parameterbanks_state"), 1, &a), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", ":", "C:drive"}));
    sched_dequeue();
    // The add() calls queue nothing, so this one step comes from setting the attribute.
    EXPECT_EQ(heard("bankschanged"), 1u);
    // A value that is not a dictionary must be refused before the old list is touched, so the
    // three banks are still there.
    atom notdict;
    atom_setlong(&notdict, 3);
    EXPECT_NE(object_attr_setvalueof(hub_, gensym("parameterbanks_state"), 1, &notdict), 0);
    EXPECT_EQ(banks().size(), 3u);
    object_free(state);
}

// A device document opened outside the host keeps its banks through a save.
TEST_F(ParameterBanks, AHubOutsideTheHostKeepsNoListButSavesTheDocumentsBanks) {
    ASSERT_EQ(add(-1, "A", {"cutoff"}), 0);
    dictionary *doc = dictionary_new();
    object_method(hub_, gensym("appendtodictionary"), doc);
    object *parameters = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("parameters"), &parameters), QERR_NONE);

    PostCapture posts;
    // No make_device() here, so this patcher has neither the device nor the plug interface that
    // the fixture's patcher has.
    object *q = patcher();
    object *plain = parameter_get_hub_for_patcher(q, 1);
    // The name used below is a known parameter, so the refusals cannot be put down to an unknown
    // slot name.
    register_parameter(&box(q)->b.b_ob, "cutoff");
    object_method(plain, gensym("restorefromdictionary"), parameters);
    EXPECT_EQ(param_banks_getbanks(plain), nullptr);
    std::vector<atom> one = names({"cutoff"});
    struct Case {
        const char *what;
        qerr result;
    };
    const Case cases[] = {
        {"newbank", param_banks_newbank_fromcontroller(plain, nullptr, -1, gensym("B"), 1, one.data())},
        {"editbank", param_banks_editbank_fromcontroller(plain, nullptr, 0, gensym("B"), 1, one.data())},
        {"deletebank", param_banks_deletebank_fromcontroller(plain, nullptr, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, -1) << c.what;
    EXPECT_EQ(param_banks_getbankcount(plain), 0);
    EXPECT_EQ(posts.count(""), 0u) << "no list, nothing to say";

    dictionary *again = dictionary_new();
    object_method(plain, gensym("appendtodictionary"), again);
    object *section = nullptr;
    ASSERT_EQ(dictionary_getdictionary(again, gensym("parameters"), &section), QERR_NONE);
    object *kept = nullptr;
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(section),
                                       gensym("parameterbanks"), &kept),
              QERR_NONE);
    // Banks are stored under their number written as text, so bank 0 is found under the key "0".
    object *bank0 = nullptr;
    ASSERT_EQ(dictionary_getdictionary(reinterpret_cast<dictionary *>(kept), gensym("0"), &bank0),
              QERR_NONE);
    symbol *name = nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(bank0), gensym("name"), &name);
    EXPECT_EQ(name, gensym("A")) << "written back as it was read";
    object_free(doc);
    object_free(again);
}

} // namespace
} // namespace qor::test
