/*
** boxes/objectbox/jnewobj_tokens.cpp
** Completion in an object box's text: which token the caret is in, the
** class name replaced with the arguments kept, the box's class namespace,
** and the completion messages of the object box class.
*/
#include "boxes/objectbox/jnewobj_completion.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

// Answers the questions asked while a user types in an object box: which kind of word is being
// completed, what the text becomes once a name is picked, and which query supplies the candidates.
// The text is split at spaces only. The query first asks for the namespace of the box's patcher
// and goes to the box class or patcher domain lookup accordingly. Texts handed back are fresh
// copies from completion_text, which the caller has to release.
symbol *sym(const char *text) { return gensym(text); }

char *copy_text(std::string_view text) { return qor::completion_text(text.data(), text.size()); }

size_t skip_blanks(std::string_view text, size_t at) {
    while (at < text.size() && text[at] == ' ')
        at++;
    return at;
}

// The box is its own provider.
void *jnewobj_autocompletion(jnewobj *x, object **provider) {
    if (provider)
        *provider = &x->b.b_ob;
    return x;
}

} // namespace

extern "C" {

// The result is never null: a missing box, a missing patcher and an empty namespace all end as
// "box", so the query can compare it directly.
symbol *jnewobj_classnamespace(jnewobj *x) {
    object *patcher = x ? jbox_get_patcher(&x->b.b_ob) : nullptr;
    symbol *ns = patcher ? object_attr_getsym(patcher, sym("classnamespace")) : nullptr;
    return ns && ns->name[0] ? ns : sym("box");
}

// Returns 0 while the caret is in the name or right at its end, 2 once a later word begins with
// "@", and 1 otherwise. For "cycle~ 440 @phase 0" the first blank is at 6, so caret 6 gives 0 and
// caret 8 gives 2. The caret counts from the start of the whole text, although the copy put in
// start has its leading blanks removed.
qlong jnewobj_tokenmode(jnewobj *, const char *text, qlong caret, char **start) {
    const std::string_view t = text ? text : "";
    const size_t first = skip_blanks(t, 0);
    if (start)
        *start = copy_text(t.substr(first));
    const size_t blank = t.find(' ', first);
    if (blank == std::string_view::npos || qlong(blank) >= caret)
        return 0;
    // Every later word, the caret's or not.
    for (size_t at = skip_blanks(t, blank); at < t.size(); at = skip_blanks(t, at)) {
        // Here at is on the first character of a word, so an "@" inside a word does not count.
        if (t[at] == '@')
            return 2;
        at = t.find(' ', at);
        if (at == std::string_view::npos)
            break;
    }
    return 1;
}

// With name "cycle~", the text "  cyc 440" becomes "cycle~ 440": leading blanks go and both
// selection ends are set to 6, an empty selection right after the name. The selection is counted
// in bytes.
void jnewobj_replacenametext(jnewobj *, symbol *name, const char *text, qlong, char **newtext,
                             qlong *selstart, qlong *selend) {
    if (!name || !newtext)
        return;
    const std::string_view t = text ? text : "";
    const size_t blank = t.find(' ', skip_blanks(t, 0));
    std::string joined = name->name;
    // The tail starts with the blank itself, so the separator before the arguments is kept as
    // typed.
    if (blank != std::string_view::npos)
        joined += t.substr(blank);
    *newtext = copy_text(joined);
    const auto length = qlong(std::strlen(name->name));
    if (selstart)
        *selstart = length;
    if (selend)
        *selend = length;
}

void jnewobj_autocompletion_query(jnewobj *x, const char *text, qlong mode, qlong *count,
                                  symbol ***names, symbol ***kinds, hashtab **history) {
    if (!text || !count || !names || !kinds || !history)
        return;
    symbol *ns = jnewobj_classnamespace(x);
    if (ns != sym("box"))
        jnewobj_patcherdomain_autocompletion_query(x, ns, text, mode, count, names, kinds, history);
    else
        jnewobj_boxclass_autocompletion_query(x, text, mode, count, names, kinds, history);
}

} // extern "C"

namespace qor {

// Copies length bytes and adds the terminator itself, so the source may be a slice of a longer
// text. Gives null when memory runs out.
char *completion_text(const char *text, size_t length) {
    auto *out = static_cast<char *>(sysmem_newptr(qlong(length + 1)));
    if (!out)
        return nullptr;
    std::memcpy(out, text, length);
    out[length] = 0;
    return out;
}

void jnewobj_addcompletionmethods(qorclass *c) {
    constexpr int CANT = ATOM_CANT;
    class_addmethod(c, as_method(jnewobj_autocompletion), "autocompletion", CANT, 0);
    class_addmethod(c, as_method(jnewobj_autocompletion_query), "autocompletion_query", CANT, 0);
    class_addmethod(c, as_method(jnewobj_tokenmode), "tokenmode", CANT, 0);
    class_addmethod(c, as_method(jnewobj_replacenametext), "replacenametext", CANT, 0);
    class_addmethod(c, as_method(jnewobj_getdescription), "getdescription", CANT, 0);
    class_addmethod(c, as_method(jnewobj_getnametextandicon), "getnametextandicon", CANT, 0);
    class_addmethod(c, as_method(jnewobj_getargumentinfo), "getargumentinfo", CANT, 0);
    class_addmethod(c, as_method(jnewobj_getattributeinfo), "getattributeinfo", CANT, 0);
}

} // namespace qor
