// Arbitrary bytes as markup text through a whole layout pass into a
// component that is never shown, with a defined element in the table:
// nothing crashes, "parse" answers 0 or 1, every piece and every link's
// text, target and tooltip is valid UTF-8, and every link's range lies
// inside the text.
#include "docs/markup/layout.h"
#include "fuzz/fuzz_toolkit.h"
#include "docs/markup/markup_component.h"
#include "support/boot.h"

#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool valid(const juce::String &s) {
    const char *bytes = s.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(bytes, int(s.getNumBytesAsUTF8()));
}

hashtab *elements() {
    static hashtab *table = [] {
        hashtab *t = hashtab_new(0);
        hashtab_store(t, gensym("o"), element_new(gensym("o"), gensym("object %s"), 1, 0, 0, 1, nullptr));
        hashtab_store(t, gensym("k"), element_new(gensym("k"), gensym("%n %s %s"), 0, 1, 1, 0, nullptr));
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    // Views are components and their fonts typefaces: the toolkit lives
    // until the process ends, and takes its typefaces with it.
    qor::fuzz::start_toolkit_until_exit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 14)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size); // stops at a zero byte, as a C text does
    MarkupComponent component(nullptr, true);
    component.setSize(200, 80);
    _layout *x = layout_new();
    if (!x)
        std::abort();
    const jrgba black{0, 0, 0, 1}, blue{0, 0, 1, 1};
    layout_setcomponent(x, &component);
    layout_setinitialfont(x, gensym(""), 12, &black);
    layout_setlinkstyle(x, 1, 1, &blue);
    layout_initparsing(x, text.c_str(), elements());
    const qlong parsed = layout_parse(x);
    if (parsed != 0 && parsed != 1)
        std::abort();
    object_free(x);
    component.resized();
    HypertextComponent &view = *component.getLayout();
    const juce::AttributedString &shown = view.getText();
    if (!valid(shown.getText()))
        std::abort();
    const int length = shown.getText().length();
    for (const HypertextComponent::Link *link : view.getLinks()) {
        if (!valid(link->text) || !valid(link->target) || !valid(link->tooltip))
            std::abort();
        if (link->start < 0 || link->end > length || link->start > link->end)
            std::abort();
    }
    return 0;
}
