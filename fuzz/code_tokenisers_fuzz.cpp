// Arbitrary bytes as code in the four editor tokenisers: every read moves
// forward until the end (or stands at it), the tokens tile the text from its first
// character to its last, and every type is one of the tokeniser's scheme.
#include "docs/editor/expr_code_tokeniser.h"
#include "docs/editor/js_code_tokeniser.h"
#include "docs/editor/qor_c_plus_plus_code_tokeniser.h"
#include "docs/editor/qor_lua_code_tokeniser.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Valid UTF-8 as it stands; any other bytes one character each.
juce::String text_of(const uint8_t *data, size_t size) {
    const auto *chars = reinterpret_cast<const char *>(data);
    if (juce::CharPointer_UTF8::isValidString(chars, int(size)))
        return juce::String::fromUTF8(chars, int(size));
    juce::String text;
    text.preallocateBytes(size * 2);
    for (size_t i = 0; i < size; ++i)
        text += juce::String::charToString(juce::juce_wchar(data[i]));
    return text;
}

void read_all(juce::CodeTokeniser &tokeniser, const juce::CodeDocument &doc, int types) {
    juce::CodeDocument::Iterator it(doc);
    int reads = 0;
    while (!it.isEOF()) {
        const int before = it.getPosition();
        const int type = tokeniser.readNextToken(it);
        if (type < 0 || type >= types)
            std::abort();
        // The toolkit's readers stop on the empty last line without
        // stepping past it: at the end of the text, nothing is left.
        if (it.getPosition() <= before) {
            if (before == doc.getNumCharacters())
                break;
            std::abort();
        }
        if (++reads > doc.getNumCharacters() + 1)
            std::abort();
    }
    if (it.getPosition() != doc.getNumCharacters())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    juce::CodeDocument doc;
    doc.replaceAllContent(text_of(data, size));
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    QorLuaCodeTokeniser lua;
    QorCPlusPlusCodeTokeniser cpp;
    read_all(js, doc, 12);
    read_all(expr, doc, 13);
    read_all(lua, doc, 10);
    read_all(cpp, doc, 11);
    return 0;
}
