/*
** browser/search/search_tokens.cpp
** The search language's tokenizer. Its grammar:
**
**   key:value   a run without "(", ")", ":" or space, a colon, then (after
**               spaces) something; only one key pends, so a:b:c is key a
**   AND OR NOT  in capitals, followed by a space, the end or "("
**   term        "a quoted phrase" (to the next quote or the end), or a run
**               up to a space, "(" or ")"
**   ( ... )     a group; a lone ")" is ignored, open groups close at the end
**
** A pending key and operator go to the next group and, through it, to the
** group's first child too; a group of one child gives its place to it.
*/
#include "browser/search/search_tokens.h"

#include <cctype>
#include <cstring>

namespace qor::search {
namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The length of the key at p, or 0 when there is none.
size_t key_at(const char *p) {
    size_t n = 0;
    while (p[n] && p[n] != '(' && p[n] != ')' && p[n] != ':' && !space(p[n]))
        n++;
    if (n == 0 || p[n] != ':')
        return 0;
    const char *after = p + n + 1;
    while (*after && space(*after))
        after++;
    return *after ? n : 0;
}

// The length of the operator word at p, and its flag.
size_t operator_at(const char *p, int &flag) {
    static const struct {
        const char *word;
        int flag;
    } words[] = {{"AND", kAnd}, {"OR", kOr}, {"NOT", kNot}};
    for (const auto &w : words) {
        const size_t n = std::strlen(w.word);
        if (std::strncmp(p, w.word, n) == 0 && (p[n] == 0 || space(p[n]) || p[n] == '(')) {
            flag = w.flag;
            return n;
        }
    }
    return 0;
}

struct Reader {
    TokenList top;
    searchterm_token *current = nullptr; // the open group, null at top level
    bool key_pending = false;
    std::string key;
    int pending = 0;
    bool handed_to_group = false; // the pending operator went to a group

    TokenList &list() { return current ? current->children : top; }

    int chosen_flags() const {
        if (pending & kNot)
            return kNot;
        if (pending & kAnd)
            return kAnd;
        if (pending & kOr)
            return kOr;
        return 0;
    }

    std::unique_ptr<searchterm_token> make(bool group) {
        auto t = std::make_unique<searchterm_token>();
        t->group = group;
        t->parent = current;
        t->has_key = key_pending;
        t->key = key;
        t->flags = chosen_flags();
        t->inherited = handed_to_group && t->flags != 0;
        return t;
    }

    void open_group() {
        auto g = make(true);
        searchterm_token *at = g.get();
        list().push_back(std::move(g));
        current = at;
        if (pending)
            handed_to_group = true;
    }

    void leaf(std::string term) {
        if (!term.empty()) {
            auto t = make(false);
            t->value = cut_utf8(term, kTermBytes);
            list().push_back(std::move(t));
        }
        key_pending = false;
        key.clear();
        pending = 0;
        handed_to_group = false;
    }

    void close_group() {
        searchterm_token *g = current;
        current = g->parent;
        if (g->children.size() != 1)
            return;
        TokenList &holder = list();
        for (auto &slot : holder)
            if (slot.get() == g) {
                std::unique_ptr<searchterm_token> child = std::move(g->children.front());
                child->parent = g->parent;
                child->inherited = g->inherited; // the child now stands for the group
                slot = std::move(child);
                return;
            }
    }
};

} // namespace

std::string cut_utf8(const std::string &text, size_t n) {
    if (text.size() <= n)
        return text;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    return text.substr(0, n);
}

TokenList unibrowser_search_searchstring_to_tokenlist(const char *text) {
    Reader r;
    if (!text)
        return std::move(r.top);
    const char *p = text;
    while (*p) {
        while (*p && space(*p))
            p++;
        if (!*p)
            break;
        int flag = 0;
        if (size_t keylen = r.key_pending ? 0 : key_at(p)) {
            r.key_pending = true;
            r.key = cut_utf8(std::string(p, keylen), kKeyBytes);
            p += keylen + 1;
        } else if (size_t w = operator_at(p, flag)) {
            r.pending |= flag;
            p += w;
        } else if (*p == '(') {
            r.open_group();
            p++;
        } else if (*p == ')') {
            if (r.current)
                r.close_group();
            p++;
        } else if (*p == '"') {
            const char *end = std::strchr(p + 1, '"');
            const size_t n = end ? size_t(end - p - 1) : std::strlen(p + 1);
            r.leaf(std::string(p + 1, n));
            p += n + 1 + (end ? 1 : 0);
        } else {
            size_t n = 0;
            while (p[n] && !space(p[n]) && p[n] != '(' && p[n] != ')')
                n++;
            r.leaf(std::string(p, n));
            p += n;
        }
    }
    while (r.current)
        r.close_group();
    return std::move(r.top);
}

} // namespace qor::search
