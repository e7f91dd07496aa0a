/*
** objects/dictionary/leaf_item.cpp
** One value of the dictionary viewer: the key at 24 L - 19 followed by
** ": ", the value in bold right after it, on one line, centred in the row.
*/
#include "objects/dictionary/leaf_item.h"

#include "objects/dictionary/dictionary_view_component.h"

#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Prepares a row's text once, in the constructor, so that paintItem only measures and draws. An
// array is duplicated and the duplicate freed with the row; any other value is turned into text
// straight away, and an object in it stays someone else's. This limit cuts such text, while array
// text is not cut.
constexpr int kMaxValueBytes = 511;

// The null test matters twice: it comes before the class lookup, and it makes the destructor skip
// an array whose duplication failed.
bool is_array(const atom &a) {
    static symbol *const atomarray_class = gensym("atomarray");
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname(a.a_w.w_obj) == atomarray_class;
}

juce::String limited(const char *text) {
    // The limit counts bytes, not characters: a text of 600 bytes is cut to 511.
    const size_t n = std::min(std::strlen(text), size_t(kMaxValueBytes));
    return juce::String::fromUTF8(text, int(n));
}

juce::String array_text(atomarray *array) {
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(array, &count, &atoms);
    juce::String text;
    for (qlong i = 0; i < count; ++i) {
        if (i > 0)
            text << " ";
        text << juce::String::fromUTF8(atom_string(atoms + i));
    }
    return text;
}

juce::String atom_text(const atom &a) {
    char *text = nullptr;
    qlong size = 0;
    // The call hands back a buffer that must be freed here, after its text has been copied. On
    // failure the value is empty and the row shows only its key.
    if (atom_gettext(1, &a, &size, &text, GETTEXT_NO_QUOTES) != QERR_NONE || !text)
        return {};
    juce::String out = limited(text);
    sysmem_freeptr(text);
    return out;
}

} // namespace

LeafItem::LeafItem(const juce::String &key, const atom &value) : key_(key), value_(value) {
    // JUCE then lets the item paint from the left edge of the tree, which is why paintItem adds
    // the indentation itself.
    setDrawsInLeftMargin(true);
    if (is_array(value)) {
        auto *copy = atomarray_duplicate(reinterpret_cast<atomarray *>(value.a_w.w_obj));
        atom_setobj(&value_, copy);
        text_ = copy ? array_text(copy) : juce::String();
    } else {
        text_ = atom_text(value);
    }
}

LeafItem::~LeafItem() {
    if (is_array(value_))
        object_free(value_.a_w.w_obj);
}

int LeafItem::getItemHeight() const { return qor::dictview::kRowHeight; }

void LeafItem::paintItem(juce::Graphics &g, int width, int height) {
    using namespace qor::dictview;
    paint_row_background(*this, g, width, height);
    const juce::Font plain = row_font(false);
    const juce::Font bold = row_font(true);
    const juce::String label = key_ + ": ";
    // Level 1 starts at 5 and level 2 at 29.
    const float x = float(24 * level_of(*this) - 19);
    const float key_width = plain.getStringWidthFloat(label);
    g.setColour(text_colour_of(*this));
    g.setFont(plain);
    g.drawText(label, juce::Rectangle<float>(x, 0, key_width + 1, float(height)),
               juce::Justification::centredLeft, false);
    g.setFont(bold);
    const float at = x + key_width;
    // The width is held at zero when the key alone fills the row: with a width of 100 and the
    // value due at 125, the difference of -25 becomes 0.
    g.drawText(text_, juce::Rectangle<float>(at, 0, std::max(0.0f, float(width) - at), float(height)),
               juce::Justification::centredLeft, false);
}
