// The text an inspector row or a watchpoint bubble shows for an
// attribute's value, live or frozen, and the editor types behind it.
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using qor::test::M;

// Checks which editor type an attribute gets and what text it reads as, using one class whose
// attributes cover several storage types and styles. Each test takes a filled instance from
// new_holder, and text_of asks for one attribute's text, live or frozen, and releases the buffer
// when the caller owns it. A second class either answers getattrtext or lacks it, which shows
// where the text of an object value comes from. The holder class is built and registered once, on
// first use, while instances belong to the test that made them.
symbol *S(const char *text) { return gensym(text); }

struct Holder {
    object ob;
    void *obex;
    double size;
    double list[4];
    qlong list_count;
    qlong count;
    char flag;
    qlong mode;
    double fontsize;
    double default_fontsize;
    symbol *name;
    symbol *word;
    object *target;
};

// An object whose class says how it reads as an attribute value.
struct Reader {
    object ob;
};

// The text comes from sysmem_newptr because text_of releases it with sysmem_freeptr. The size
// counts the closing zero, so it can't be mistaken for the zero size that marks shared text.
qerr reader_getattrtext(Reader *, symbol *attrname, qlong argc, atom *, qlong *size,
                        char **text) {
    const std::string s = std::string("reader of ") + attrname->name + " (" +
                          std::to_string(argc) + ")";
    *text = static_cast<char *>(sysmem_newptr(qlong(s.size() + 1)));
    std::memcpy(*text, s.c_str(), s.size() + 1);
    *size = qlong(s.size() + 1);
    return QERR_NONE;
}

// Each call makes and registers a new class under its own name, so the speaking and the mute
// variant can live side by side and differ only in the getattrtext method.
qorclass *reader_class(bool with_text) {
    qorclass *c = class_new(qor::test::unique_name("valuetext_", "reader").c_str(), nullptr,
                            nullptr, sizeof(Reader), nullptr, 0);
    if (with_text)
        class_addmethod(c, M(reader_getattrtext), "getattrtext", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

void offset(qorclass *c, const char *name, const char *type, size_t at) {
    class_addattr(c, attr_offset_new(S(name), S(type), 0, nullptr, nullptr, qlong(at)));
}

qorclass *holder_class() {
    // The static keeps the class for the whole run, so its attributes are added and its name
    // registered a single time however many holders are made.
    static qorclass *c = [] {
        qorclass *k = class_new(qor::test::unique_name("valuetext_", "holder").c_str(), nullptr,
                                nullptr, sizeof(Holder), nullptr, 0);
        class_obexoffset_set(k, offsetof(Holder, obex));
        offset(k, "size", "float64", offsetof(Holder, size));
        offset(k, "count", "long", offsetof(Holder, count));
        offset(k, "flag", "char", offsetof(Holder, flag));
        offset(k, "mode", "long", offsetof(Holder, mode));
        offset(k, "fontsize", "float64", offsetof(Holder, fontsize));
        offset(k, "default_fontsize", "float64", offsetof(Holder, default_fontsize));
        offset(k, "name", "symbol", offsetof(Holder, name));
        offset(k, "word", "symbol", offsetof(Holder, word));
        offset(k, "target", "object", offsetof(Holder, target));
        // The array has room for 4 doubles, but how many count is read from list_count in the
        // instance. With 3 there, the fourth slot stays out of the text.
        class_addattr(k, attr_offset_array_new(S("list"), S("float64"), 4, 0, nullptr, nullptr,
                                               offsetof(Holder, list_count),
                                               offsetof(Holder, list)));
        // The font sizes get the same enum style as mode, yet the editor type test expects
        // "fontsize" for them and "enum" for mode, so the style alone doesn't settle the answer.
        for (const char *name : {"mode", "fontsize", "default_fontsize"})
            class_attr_addattr_parse(k, S(name), S("style"), S("symbol"), 0, "enum");
        class_attr_addattr_parse(k, S("word"), S("style"), S("symbol"), 0, "text_onesymbol");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Sets the values the expected texts are worked out from. It leaves target alone, so a test that
// reads target has to assign it first.
Holder *new_holder() {
    auto *x = static_cast<Holder *>(object_alloc(holder_class()));
    x->size = 1.23456;
    x->count = 5;
    x->flag = 1;
    x->mode = 2;
    x->fontsize = 12;
    x->default_fontsize = 10;
    x->name = S("two words");
    x->word = S("two words");
    x->list_count = 3;
    x->list[0] = 1;
    x->list[1] = 2.5;
    x->list[2] = 3;
    return x;
}

// The text, freed as the caller must; "<shared>" marks the empty text
// that is not the caller's.
std::string text_of(void *x, const char *attr, qlong frozen) {
    // Starting at -1 lets a zero afterwards prove that the call wrote the size.
    qlong size = -1;
    char *text = nullptr;
    EXPECT_EQ(object_attr_gettext_frozen(x, S(attr), frozen, &size, &text), QERR_NONE);
    if (!text)
        return "<null>";
    // This return has to come before the free below: text of size zero isn't the caller's to
    // release.
    if (size == 0)
        return *text ? "<size 0 but text>" : "<shared>";
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

TEST(AttrEditorType, StyleFirstThenTypeAndSize) {
    Holder *x = new_holder();
    const struct {
        const char *attr;
        const char *want;
    } cases[] = {
        {"size", "flonum"},        {"count", "number"},    {"flag", "number"},
        {"name", "text"},          {"list", "text"},       {"target", "text"},
        {"mode", "enum"},          {"fontsize", "fontsize"}, {"default_fontsize", "fontsize"},
        {"word", "text_onesymbol"}, {"nosuch", "text"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(object_attr_geteditortype(x, S(c.attr))->name, c.want) << c.attr;
    // With no object to ask, the answer is still a usable type rather than null.
    EXPECT_STREQ(object_attr_geteditortype(nullptr, S("size"))->name, "text");
    object_free(x);
}

TEST(AttrValueText, LiveValuesAsRowsShowThem) {
    Holder *x = new_holder();
    const struct {
        const char *attr;
        const char *want;
    } cases[] = {
        {"count", "5"},
        {"list", "1. 2.5 3."},
        // A one-symbol editor shows the symbol as typed; any other row
        // quotes a symbol holding a space so that it reads back whole.
        {"word", "two words"},
        {"name", "\"two words\""},
        {"nosuch", "<shared>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text_of(x, c.attr, 0), c.want) << c.attr;

    qlong size = 0;
    char *text = nullptr;
    EXPECT_EQ(object_attr_gettext(x, S("count"), &size, &text), QERR_NONE);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "5");
    EXPECT_GT(size, 0);
    sysmem_freeptr(text);
    // Leaving out the size pointer is an error even though the attribute exists. The text pointer
    // was already released above and isn't read again.
    EXPECT_EQ(object_attr_gettext(x, S("count"), nullptr, &text), QERR_GENERIC);
    object_free(x);
}

TEST(AttrValueText, FrozenValueStaysWhileTheLiveOneMoves) {
    Holder *x = new_holder();
    // Nothing frozen yet: no frozen text.
    EXPECT_EQ(text_of(x, "count", 1), "<shared>");
    ASSERT_EQ(object_attr_freeze(x, S("count"), 1), QERR_NONE);
    ASSERT_EQ(object_attr_freeze(x, S("size"), 1), QERR_NONE);
    // Changes count after the freeze, so the frozen text must still say 5 while the live one says
    // 9.
    object_attr_setlong(x, S("count"), 9);
    EXPECT_EQ(text_of(x, "count", 1), "5");
    EXPECT_EQ(text_of(x, "count", 0), "9");
    // The frozen text keeps two decimals; the live row keeps more.
    EXPECT_EQ(text_of(x, "size", 1), "1.23");
    // The value is 1.23456. Only a difference from the two-decimal text is required, so the exact
    // live precision isn't pinned here.
    EXPECT_NE(text_of(x, "size", 0), "1.23");
    object_free(x);
}

TEST(AttrValueText, AnObjectValueReadsThroughItsClass) {
    Holder *x = new_holder();
    object *speaking = static_cast<object *>(object_alloc(reader_class(true)));
    object *mute = static_cast<object *>(object_alloc(reader_class(false)));
    x->target = speaking;
    // The 1 in brackets is the argc the method received: the value arrives as a single atom.
    EXPECT_EQ(text_of(x, "target", 0), "reader of target (1)");
    // A class that cannot say gives the atom's own text, never empty.
    x->target = mute;
    const std::string plain = text_of(x, "target", 0);
    EXPECT_EQ(plain, object_classname(mute)->name);
    // Cleared before the two readers are freed, so the holder isn't left pointing at a freed
    // object when its own turn comes.
    x->target = nullptr;
    object_free(speaking);
    object_free(mute);
    object_free(x);
}

} // namespace
