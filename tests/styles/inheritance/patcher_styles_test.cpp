// A style attribute of a patcher changed: boxes with a "fontchanged" of
// their own hear of font attributes only, and every box is redrawn.
#include "patcher/patcher_fixture.h"
#include "styles/inheritance/patcher_styles.h"

#include "qor/jbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

std::vector<std::string> g_heard;

struct FontBox {
    jbox b;
};

void fontbox_fontchanged(FontBox *, symbol *changed) { g_heard.push_back(changed->name); }
void fontbox_free(FontBox *x) { jbox_free(&x->b); }

qorclass *fontbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("style_test_fontbox", nullptr, M(fontbox_free), sizeof(FontBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        class_addmethod(k, M(fontbox_fontchanged), "fontchanged", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class PatcherStyleChange : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        g_heard.clear();
        p = patcher();
    }
    jbox *fontbox() {
        auto *x = static_cast<FontBox *>(object_alloc(fontbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        return &x->b;
    }
    object *p = nullptr;
};

TEST_F(PatcherStyleChange, FontAttributesReachOwnHandlersAndEveryBoxIsRedrawn) {
    std::vector<jbox *> boxes = {&box(p)->b, fontbox(), &box(p)->b, fontbox()};
    const struct {
        const char *attribute;
        std::vector<std::string> heard;
    } cases[] = {
        {"fontsize", {"fontsize", "fontsize"}},
        {"textjustification", {"textjustification", "textjustification"}},
        {"fontname", {"fontname", "fontname"}},
        {"bgcolor", {}},
        {"accentcolor", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attribute);
        g_heard.clear();
        for (jbox *b : boxes)
            b->b_redrawstate = JBOX_REDRAWSTATE_NONE;
        jpatcher_style_attrchanged(p, gensym(c.attribute));
        EXPECT_EQ(g_heard, c.heard);
        for (jbox *b : boxes)
            EXPECT_EQ(b->b_redrawstate, JBOX_REDRAWSTATE_FULL);
    }
    g_heard.clear();
    jpatcher_style_attrchanged(nullptr, gensym("fontsize"));
    EXPECT_TRUE(g_heard.empty());
}

} // namespace
} // namespace qor::test
