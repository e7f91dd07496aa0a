// The banks of a patcher's parameter hub: numbering after inserts and
// deletes, filler banks closing gaps, slot names the hub does not know,
// the edit forms, and the dictionary form a document keeps.
#include "../../patcher/patcher_fixture.h"
#include "patcher/patcher_services.h"
#include "support/post_capture.h"
#include "../record/registration_support.h"

#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/patcher_parameters.h"
#include "qor/dictionary.h"
#include "qor/message.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

class ParameterBanks : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p_ = patcher();
        hub_ = parameter_get_hub_for_patcher(p_, 1);
        ASSERT_NE(hub_, nullptr);
        for (const char *name : {"cutoff", "reso", "drive"})
            params_.push_back(register_parameter(&box(p_)->b.b_ob, name));
    }
    static std::vector<atom> names(std::initializer_list<const char *> list) {
        std::vector<atom> out;
        for (const char *n : list) {
            atom a;
            atom_setsym(&a, gensym(n));
            out.push_back(a);
        }
        return out;
    }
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
    EXPECT_EQ(parameter_get_hub_for_patcher(other, 0), nullptr);
    object *sub = subpatcher(p_);
    patcher_setparent(sub, p_);
    EXPECT_EQ(parameter_get_hub_for_patcher(sub, 0), hub_) << "a subpatcher uses its holder's";
    EXPECT_EQ(parameter_get_hub_for_patcher(p_, 1), hub_) << "made once";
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
    ASSERT_EQ(add(5, "E", {"-", "drive"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "C:", "B:reso", ":", ":", "E:-,drive"}))
        << "a gap is closed by fillers";
    ASSERT_EQ(add(3, "D"), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "C:", "B:reso", "D:", ":", "E:-,drive"}))
        << "a filler is replaced, not pushed along";
    ASSERT_EQ(param_banks_deletebank_fromcontroller(hub_, nullptr, 1), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff", "B:reso", "D:", ":", "E:-,drive"}));
    EXPECT_EQ(param_banks_getbankcount(hub_), 5);
    EXPECT_EQ(param_banks_getbankname(hub_, -3), gensym("A")) << "a negative index is bank 0";
}

TEST_F(ParameterBanks, FailuresPostAndChangeNothing) {
    PostCapture posts;
    ASSERT_EQ(add(-1, "A", {"cutoff", "nosuch", "", "drive"}), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{"A:cutoff,-,-,drive"}));
    EXPECT_TRUE(posts.contains("parameter 'nosuch' not found"));
    struct Case {
        qerr result;
        const char *post;
    };
    std::vector<atom> one = names({"reso"});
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
    std::vector<atom> list = names({"drive"});
    ASSERT_EQ(param_banks_editbank_fromcontroller(hub_, nullptr, 0, gensym("-"), 1, list.data()), 0);
    EXPECT_EQ(banks(), (std::vector<std::string>{":drive,reso"})) << "\"-\" names nothing";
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
    ASSERT_EQ(add(2, "C", {"drive"}), 0);
    dictionary *doc = dictionary_new();
    object_method(hub_, gensym("appendtodictionary"), doc);
    object *parameters = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("parameters"), &parameters), QERR_NONE);
    auto *pd = reinterpret_cast<dictionary *>(parameters);
    dictionary_appendsym(pd, gensym("kept"), gensym("as written"));

    object *q = patcher();
    object *other = parameter_get_hub_for_patcher(q, 1);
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
    object_method(parameter_get_hub_for_patcher(patcher(), 1), gensym("appendtodictionary"), none);
    EXPECT_FALSE(dictionary_hasentry(none, gensym("parameters"))) << "nothing to keep";
    object_free(none);
}

} // namespace
} // namespace qor::test
