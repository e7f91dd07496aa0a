// The value helpers and patcher accessors as a host reaches them: through
// libqor's exports and the public headers alone.
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

namespace {

// Checks that values come back intact through a dictionary and through atoms, then that patcher
// accessors cope with a null patcher. Each case stands alone and shares no state with the other.
TEST(GeometrySurface, RectanglesTravelThroughADictionaryAndColoursThroughAtoms) {
    dictionary *d = dictionary_new();
    ASSERT_NE(d, nullptr);
    const qrect rect = {10, 20, 300, 200};
    ASSERT_EQ(dictionary_appendtrect(d, gensym("rect"), &rect), QERR_NONE);
    // Zeroed first, so a width of 300 can only come from the dictionary.
    qrect back = {};
    EXPECT_EQ(dictionary_gettrect(d, gensym("rect"), &back), QERR_NONE);
    EXPECT_EQ(back.width, 300);
    object_free(d);

    atom rgb[3];
    atom_setfloat(rgb, 0.5);
    // An integer atom among floats: it must read as 1.0, and alpha, not given, must become 1.0.
    atom_setlong(rgb + 1, 1);
    atom_setfloat(rgb + 2, 0.25);
    jrgba colour = {};
    EXPECT_EQ(atomstojrgba(3, rgb, &colour), QERR_NONE);
    EXPECT_EQ(colour.green, 1.0);
    EXPECT_EQ(colour.alpha, 1.0);
}

TEST(GeometrySurface, PatcherAccessorsAnswerNothingForWhatIsNoPatcher) {
    EXPECT_EQ(jpatcher_is_patcher(nullptr), 0);
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, nullptr, nullptr), QERR_GENERIC);
    // Takes no patcher, so it answers with a real value.
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    EXPECT_EQ(jpatcher_get_box(nullptr), nullptr);
}

} // namespace
