// The text-field accessors on the text field of a box: flags, colours,
// the empty text, the owner, and margins that are read all four or not
// at all.
#include "boxes/text/textfield_fixture.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/textfield.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Checks the public getters and setters of a text field against the record they work on. The
// fixture makes one box per test. A test calls an accessor with field() and then reads the same
// object through record(), so a setter is judged by the stored value and not just by its matching
// getter. Refused calls are checked both by their error code and, for reads that fail with out
// arguments given, by marker values that must survive.
class TextFieldAccessors : public TextFieldTest {
protected:
    // The base set-up has to run first, since make() puts the box into the patcher and class it
    // prepares. A failed assertion here keeps the test body from running on a null field.
    void SetUp() override {
        TextFieldTest::SetUp();
        box_ = make("text");
        ASSERT_NE(box_, nullptr);
        ASSERT_NE(box_->b.b_textfield, nullptr);
    }
    object *field() { return box_->b.b_textfield; }
    t_textfield *record() { return reinterpret_cast<t_textfield *>(field()); }
    TextBox *box_ = nullptr;
};

using flag_get = char (*)(object *);
using flag_set = qerr (*)(object *, char);

TEST_F(TextFieldAccessors, EachFlagReadsAndWritesItsOwnAttribute) {
    struct Case {
        const char *name;
        flag_get get;
        flag_set set;
        // A pointer to the member lets the loop read the stored byte directly, so a getter and
        // setter that share the same wrong field are still caught.
        char t_textfield::*field;
    } cases[] = {
        {"editonclick", textfield_get_editonclick, textfield_set_editonclick,
         &t_textfield::editonclick},
        {"selectallonedit", textfield_get_selectallonedit, textfield_set_selectallonedit,
         &t_textfield::selectallonedit},
        {"noactivate", textfield_get_noactivate, textfield_set_noactivate,
         &t_textfield::noactivate},
        {"readonly", textfield_get_readonly, textfield_set_readonly, &t_textfield::readonly},
        {"wordwrap", textfield_get_wordwrap, textfield_set_wordwrap, &t_textfield::wordwrap},
        {"useellipsis", textfield_get_useellipsis, textfield_set_useellipsis,
         &t_textfield::useellipsis},
        {"autoscroll", textfield_get_autoscroll, textfield_set_autoscroll,
         &t_textfield::autoscroll},
        {"wantsreturn", textfield_get_wantsreturn, textfield_set_wantsreturn,
         &t_textfield::wantsreturn},
        {"wantstab", textfield_get_wantstab, textfield_set_wantstab, &t_textfield::wantstab},
        {"underline", textfield_get_underline, textfield_set_underline, &t_textfield::underline},
        {"justification", textfield_get_justification, textfield_set_justification,
         &t_textfield::justification},
        {"autofixwidth", textfield_get_autofixwidth, textfield_set_autofixwidth,
         &t_textfield::autofixwidth},
    };
    // The snapshot is taken anew in each pass because a pass leaves its own flag at 0.
    // "editonclick", for one, starts at 1, so a single snapshot before the loop would make the
    // later passes fail.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every other flag as it was.
        std::vector<char> before;
        for (const Case &o : cases)
            before.push_back(record()->*o.field);
        // 2 differs from the 0 or 1 a flag starts with, and it also shows that the value is stored
        // as given and not reduced to true or false.
        ASSERT_EQ(c.set(field(), 2), QERR_NONE);
        EXPECT_EQ(record()->*c.field, 2);
        for (size_t j = 0; j < std::size(cases); j++) {
            // c refers to an element of the array itself, so comparing addresses is enough to
            // leave out the flag under test.
            if (&cases[j] != &c) {
                EXPECT_EQ(record()->*cases[j].field, before[j]) << cases[j].name;
            }
        }
        EXPECT_EQ(c.get(field()), 2);
        ASSERT_EQ(c.set(field(), 0), QERR_NONE);
        EXPECT_EQ(c.get(field()), 0);
    }
    // Justification is the toolkit's bits: centred.
    ASSERT_EQ(textfield_set_justification(field(), 4), QERR_NONE);
    EXPECT_EQ(textfield_get_justification(field()), 4);
}

TEST_F(TextFieldAccessors, ColoursOwnerAndEmptyText) {
    // These components, like the 0.25 marker below, are exact in binary, so plain equality is
    // sound here.
    jrgba red{1, 0, 0, 0.5}, out{};
    ASSERT_EQ(textfield_set_textcolor(field(), &red), QERR_NONE);
    ASSERT_EQ(textfield_get_textcolor(field(), &out), QERR_NONE);
    EXPECT_EQ(std::vector<double>({out.red, out.green, out.blue, out.alpha}),
              std::vector<double>({1, 0, 0, 0.5}));
    EXPECT_NE(textfield_get_textcolor(field(), nullptr), QERR_NONE);
    // The field paints no background of its own: the attribute layer's
    // error, the colour untouched.
    jrgba blue{0, 0, 1, 1};
    EXPECT_NE(textfield_set_bgcolor(field(), &blue), QERR_NONE);
    // The marker differs from the red of the blue colour just tried, which is 0, so a getter that
    // wrote its result despite the error would show.
    out = {0.25, 0.25, 0.25, 0.25};
    EXPECT_NE(textfield_get_bgcolor(field(), &out), QERR_NONE);
    EXPECT_EQ(out.red, 0.25);
    EXPECT_EQ(textfield_get_owner(field()), &box_->b.b_ob);
    ASSERT_EQ(textfield_set_emptytext(field(), gensym("type here")), QERR_NONE);
    // gensym gives one symbol per spelling, so comparing pointers compares the text.
    EXPECT_EQ(textfield_get_emptytext(field()), gensym("type here"));
}

TEST_F(TextFieldAccessors, MarginsAreReadAllFourOrNotAtAll) {
    double l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(textfield_get_textmargins(field(), &l, &t, &r, &b), QERR_NONE);
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({4, 3, 4, 3}));
    // Four different numbers expose swapped sides, which the starting 4, 3, 4, 3 would hide.
    ASSERT_EQ(textfield_set_textmargins(field(), 1, 2, 3, 4), QERR_NONE);
    ASSERT_EQ(textfield_get_textmargins(field(), &l, &t, &r, &b), QERR_NONE);
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({1, 2, 3, 4}));
    // Any out argument may be null.
    double only = 0;
    ASSERT_EQ(textfield_get_textmargins(field(), nullptr, nullptr, &only, nullptr), QERR_NONE);
    // The third argument is the right margin, set to 3 just above.
    EXPECT_EQ(only, 3);
    // An object without four margins: refused, the caller's values untouched.
    l = t = r = b = -7;
    EXPECT_EQ(textfield_get_textmargins(&box_->b.b_ob, &l, &t, &r, &b), QERR_GENERIC);
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({-7, -7, -7, -7}));
    EXPECT_EQ(textfield_set_textmargins(nullptr, 1, 2, 3, 4), QERR_GENERIC);
    EXPECT_EQ(textfield_get_textmargins(nullptr, &l, &t, &r, &b), QERR_GENERIC);
}

} // namespace
