/*
** docs/editor/syntax_addtoken.cpp
** `syntax_addtoken`: external objects name their built-in functions, so
** that every editor of that language colours them. The list keys are
** made once and compared by identity; any other key changes nothing.
*/
#include "qor/texteditor.h"

#include "docs/editor/expr_code_tokeniser.h"
#include "docs/editor/js_code_tokeniser.h"
#include "docs/editor/qor_lua_code_tokeniser.h"

#include "qor/symbol.h"

extern "C" void syntax_addtoken(symbol *syntax, const char *name, long kind) {
    static symbol *const js = gensym(".js");
    static symbol *const expr = gensym(".expr");
    static symbol *const lua = gensym(".lua");
    if (!syntax || !name)
        return;
    const juce::String text = juce::String::fromUTF8(name);
    if (syntax == js)
        JSCodeTokeniser::addFunctionName(text, kind);
    else if (syntax == expr)
        ExprCodeTokeniser::addFunctionName(text, kind);
    else if (syntax == lua)
        QorLuaCodeTokeniser::addFunctionName(text, kind);
}
