// "replace": the replacement takes the old box's id, scripting name and
// place, with its own size, and the old box's lines join it.
#include "tests/patcher/document/document_fixture.h"

#include "qor/linklist.h"
#include "qor/message.h"

namespace {

using namespace qor::test;

// Replaces the middle box of a chain, obj-1 to obj-2 to obj-3, and checks that the new box has
// taken over its identity and its lines. The replacement comes as a dictionary with one box,
// followed by the id of the box to replace. The first call goes through the "replace" message and
// the later ones call jpatcher_replace directly.
class DocumentReplaceTest : public DocumentTest {};

TEST_F(DocumentReplaceTest, ReplacementKeepsIdNamePlaceAndLines) {
    object *p = load(json(R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "qorclass": "qortest_lightbox", "text": "a"}},
        {"box": {"id": "obj-2", "qorclass": "qortest_lightbox", "text": "old", "varname": "v",
                 "patching_rect": [40.0, 50.0, 10.0, 10.0]}},
        {"box": {"id": "obj-3", "qorclass": "qortest_lightbox", "text": "c"}}],
        "lines": [{"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})"));
    dictionary *replacement = json(R"({"boxes": [{"box": {"qorclass": "qortest_lightbox",
        "text": "new", "patching_rect": [0.0, 0.0, 80.0, 30.0]}}]})");
    atom args[2];
    atom_setobj(args, replacement);
    atom_setsym(args + 1, gensym("obj-2"));
    ASSERT_EQ(object_method_typed(p, gensym("replace"), 2, args, nullptr), QERR_NONE);
    jpatcher *x = record(p);
    EXPECT_EQ(linklist_getsize(x->p_boxes), 3);
    auto *made = reinterpret_cast<LightBox *>(jpatcher_getboxfromid(p, gensym("obj-2")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(light_text(made), "new");
    EXPECT_EQ(made->b.b_varname, gensym("v"));
    // The position 40, 50 comes from the old box and the size 80 by 30 from the replacement.
    EXPECT_EQ(std::vector<double>(made->b.b_patching_rect, made->b.b_patching_rect + 4),
              (std::vector<double>{40, 50, 80, 30}));
    // kept is the copy light_new took, so it shows what the box was given when it was made:
    // "orderbefore" names obj-1, the box that stood before the old one.
    symbol *before = nullptr;
    dictionary_getsym(made->kept, gensym("orderbefore"), &before);
    EXPECT_EQ(before, gensym("obj-1"));
    ASSERT_EQ(linklist_getsize(x->p_lines), 2);
    for (qlong i = 0; i < 2; i++) {
        auto *line = static_cast<jpatchline *>(linklist_getindex(x->p_lines, i));
        EXPECT_TRUE(line->l_box1 == &made->b.b_ob || line->l_box2 == &made->b.b_ob);
    }
    // The caller's dictionary comes back without "lines", and the last call below uses it again.
    EXPECT_FALSE(dictionary_hasentry(replacement, gensym("lines")));
    // Nothing to replace with, or nothing but the dictionary.
    dictionary *empty = json(R"({"boxes": []})");
    atom_setobj(args, empty);
    EXPECT_NE(jpatcher_replace(p, gensym("replace"), 2, args), QERR_NONE);
    atom_setobj(args, replacement);
    // The count of 1 hides the id still lying in args[1].
    EXPECT_EQ(jpatcher_replace(p, gensym("replace"), 1, args), QERR_NONE);
}

} // namespace
