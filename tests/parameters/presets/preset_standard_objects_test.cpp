/*
** tests/parameters/presets/preset_standard_objects_test.cpp
** Standard objects kept by a real preset box through its leftmost outlet:
** "pack" answers with its list, "send" with the states of the objects its
** receivers reach, stored as the send's own and recalled through it.
*/
#include "preset_fixture.h"

#include "objects/objects_entries.h"

#include <algorithm>

namespace qor::test::presets {
namespace {

struct Heard {
    object ob;
};

// Only the arguments are recorded, so the box pointer stays unnamed: a list of 10 and 20 is logged
// as "out list 10 20".
void heard_list(Heard *, symbol *, qlong argc, atom *argv) {
    std::string text = "out list";
    for (qlong i = 0; i < argc; i++)
        text += " " + std::to_string(atom_getlong(argv + i));
    heard().push_back(text);
}

qorclass *heard_class() {
    static qorclass *c = [] {
        // The constructor calls heard_class() again, which is sound only because it runs when a
        // box is made, after the static is set. Making a box inside this initialiser would
        // re-enter it.
        qorclass *k = class_new("preset_heard_box", M(+[](symbol *, qlong argc, atom *argv) -> void * {
                                    return box_from_dictionary(heard_class(), JBOX_DRAWFIRSTIN, argc, argv, nullptr);
                                }),
                                M(jbox_free), sizeof(jbox), nullptr, ATOM_GIMME, 0);
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, M(heard_list), "list", ATOM_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

class PresetStandardObjects : public PresetFixture {
protected:
    void SetUp() override {
        PresetFixture::SetUp();
        pack_initclass();
        send_initclass();
        receive_initclass();
        heard_class();
    }
    object *box_of(const char *text) {
        // ASSERT_NE needs a void function, so a failed box is reported here and still returned;
        // the test's own ASSERT_TRUE stops on the null.
        object *box = make_object_box(p, text);
        EXPECT_NE(box, nullptr) << text;
        return box;
    }
    static void list(object *box, std::vector<qlong> values) {
        std::vector<atom> atoms(values.size());
        for (size_t i = 0; i < values.size(); i++)
            atom_setlong(&atoms[i], values[i]);
        // The list goes to the object inside the box, not to the box itself.
        object_method_typed(jbox_get_object(box), gensym("list"), qlong(atoms.size()), atoms.data(), nullptr);
    }
};

TEST_F(PresetStandardObjects, PackAndSendAreStoredAndRecalledThroughTheBox) {
    PresetBox *x = preset_in(p);
    object *pack = box_of("pack 1 2");
    object *sender = box_of("send preset_std_channel");
    object *receiver = box_of("receive preset_std_channel");
    object *far = box_of("pack 3 4");
    object *out = make_class_box(p, "preset_heard_box");
    object *far_out = make_class_box(p, "preset_heard_box");
    ASSERT_TRUE(pack && sender && receiver && far && out && far_out);
    object *patcher_of = jbox_get_patcher(&x->b.b_ob);
    ASSERT_EQ(jpatcher_connectobj(patcher_of, pack, 0, out, 0, 0, 0, 0), QERR_NONE);
    // No line joins sender to receiver; they share only the channel name, so far is reached from
    // the preset through sender alone.
    ASSERT_EQ(jpatcher_connectobj(patcher_of, receiver, 0, far, 0, 0, 0, 0), QERR_NONE);
    ASSERT_EQ(jpatcher_connectobj(patcher_of, far, 0, far_out, 0, 0, 0, 0), QERR_NONE);
    line_to(x, 0, pack);
    line_to(x, 0, sender);

    list(pack, {10, 20});
    list(far, {30, 40});
    send(x, "store", 1);
    // Overwriting both lists means the values expected below can come only from the slot.
    list(pack, {0, 0});
    list(far, {0, 0});
    // Drops what the four lists above sent out, leaving only the recall's output.
    heard().clear();
    send(x, "int", 1);
    std::vector<std::string> got = heard();
    // Sorting keeps the check independent of which object is recalled first.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"out list 10 20", "out list 30 40"}));
}

} // namespace
} // namespace qor::test::presets
