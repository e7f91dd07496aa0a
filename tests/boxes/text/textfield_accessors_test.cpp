// The text-field accessors against a field with every attribute they
// name: flags, colours, the empty text, the owner, and margins that are
// read all four or not at all.
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr const char *kFlags[] = {"editonclick", "selectallonedit", "noactivate", "readonly",
                                  "wordwrap",    "useellipsis",     "autoscroll", "wantsreturn",
                                  "wantstab",    "underline",       "justification",
                                  "autofixwidth"};

struct Field {
    object ob;
    object *owner;
    double textcolor[4];
    double bgcolor[4];
    qlong marginscount;
    double margins[4];
    symbol *emptytext;
    char flags[std::size(kFlags)];
};

qorclass *field_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("textfield_test_field", nullptr, nullptr, sizeof(Field), nullptr, 0);
        auto add = [k](object *attr) { class_addattr(k, attr); };
        add(attr_offset_new(gensym("owner"), gensym("object"), 0, nullptr, nullptr,
                            offsetof(Field, owner)));
        add(attr_offset_array_new(gensym("textcolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                  offsetof(Field, textcolor)));
        add(attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                  offsetof(Field, bgcolor)));
        add(attr_offset_array_new(gensym("textmargins"), gensym("float64"), 4, 0, nullptr, nullptr,
                                  offsetof(Field, marginscount), offsetof(Field, margins)));
        add(attr_offset_new(gensym("emptytext"), gensym("symbol"), 0, nullptr, nullptr,
                            offsetof(Field, emptytext)));
        for (size_t i = 0; i < std::size(kFlags); i++)
            add(attr_offset_new(gensym(kFlags[i]), gensym("char"), 0, nullptr, nullptr,
                                offsetof(Field, flags) + i));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class TextFieldAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        field_ = static_cast<Field *>(object_alloc(field_class()));
        field_->emptytext = gensym("");
    }
    void TearDown() override { object_free(field_); }
    object *field() { return &field_->ob; }
    Field *field_ = nullptr;
};

using flag_get = char (*)(object *);
using flag_set = qerr (*)(object *, char);

TEST_F(TextFieldAccessors, EachFlagReadsAndWritesItsOwnAttribute) {
    struct Case {
        flag_get get;
        flag_set set;
    } cases[] = {
        {textfield_get_editonclick, textfield_set_editonclick},
        {textfield_get_selectallonedit, textfield_set_selectallonedit},
        {textfield_get_noactivate, textfield_set_noactivate},
        {textfield_get_readonly, textfield_set_readonly},
        {textfield_get_wordwrap, textfield_set_wordwrap},
        {textfield_get_useellipsis, textfield_set_useellipsis},
        {textfield_get_autoscroll, textfield_set_autoscroll},
        {textfield_get_wantsreturn, textfield_set_wantsreturn},
        {textfield_get_wantstab, textfield_set_wantstab},
        {textfield_get_underline, textfield_set_underline},
        {textfield_get_justification, textfield_set_justification},
        {textfield_get_autofixwidth, textfield_set_autofixwidth},
    };
    static_assert(std::size(cases) == std::size(kFlags));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(kFlags[i]);
        ASSERT_EQ(cases[i].set(field(), 2), QERR_NONE);
        // Only this flag's field changed.
        for (size_t j = 0; j < std::size(kFlags); j++)
            EXPECT_EQ(field_->flags[j], j == i ? 2 : 0) << kFlags[j];
        EXPECT_EQ(cases[i].get(field()), 2);
        ASSERT_EQ(cases[i].set(field(), 0), QERR_NONE);
        EXPECT_EQ(cases[i].get(field()), 0);
    }
}

TEST_F(TextFieldAccessors, ColoursOwnerAndEmptyText) {
    jrgba red{1, 0, 0, 0.5}, blue{0, 0, 1, 1}, out{};
    ASSERT_EQ(textfield_set_textcolor(field(), &red), QERR_NONE);
    ASSERT_EQ(textfield_set_bgcolor(field(), &blue), QERR_NONE);
    ASSERT_EQ(textfield_get_textcolor(field(), &out), QERR_NONE);
    EXPECT_EQ(std::vector<double>({out.red, out.green, out.blue, out.alpha}),
              std::vector<double>({1, 0, 0, 0.5}));
    ASSERT_EQ(textfield_get_bgcolor(field(), &out), QERR_NONE);
    EXPECT_EQ(out.blue, 1);
    EXPECT_EQ(out.red, 0);
    EXPECT_NE(textfield_get_textcolor(field(), nullptr), QERR_NONE);
    field_->owner = field();
    EXPECT_EQ(textfield_get_owner(field()), field());
    ASSERT_EQ(textfield_set_emptytext(field(), gensym("type here")), QERR_NONE);
    EXPECT_EQ(textfield_get_emptytext(field()), gensym("type here"));
}

TEST_F(TextFieldAccessors, MarginsAreReadAllFourOrNotAtAll) {
    ASSERT_EQ(textfield_set_textmargins(field(), 1, 2, 3, 4), QERR_NONE);
    double l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(textfield_get_textmargins(field(), &l, &t, &r, &b), QERR_NONE);
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({1, 2, 3, 4}));
    // Any out argument may be null.
    double only = 0;
    ASSERT_EQ(textfield_get_textmargins(field(), nullptr, nullptr, &only, nullptr), QERR_NONE);
    EXPECT_EQ(only, 3);
    // Fewer than four stored: refused, the caller's values untouched.
    for (qlong count : {0, 2, 3}) {
        field_->marginscount = count;
        l = t = r = b = -7;
        EXPECT_EQ(textfield_get_textmargins(field(), &l, &t, &r, &b), QERR_GENERIC) << count;
        EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({-7, -7, -7, -7}));
    }
    EXPECT_EQ(textfield_set_textmargins(nullptr, 1, 2, 3, 4), QERR_GENERIC);
    EXPECT_EQ(textfield_get_textmargins(nullptr, &l, &t, &r, &b), QERR_GENERIC);
}

} // namespace
