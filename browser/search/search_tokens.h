/*
** browser/search/search_tokens.h
** The search language's term tree: words, quoted phrases and key:value
** terms, the operators AND, OR and NOT written before them, and groups in
** parentheses.
*/
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qor::search {

// Flags: the operator written before a token (none: an implied AND).
enum : int { kNot = 1, kAnd = 2, kOr = 4 };

// The tokenizer's limits: longer keys and terms are cut at a character.
constexpr size_t kKeyBytes = 255;
constexpr size_t kTermBytes = 2047;

struct searchterm_token;
using TokenList = std::vector<std::unique_ptr<searchterm_token>>;

struct searchterm_token {
    bool group = false;
    searchterm_token *parent = nullptr;
    bool has_key = false;
    std::string key;
    std::string value; // a leaf's text
    TokenList children; // a group's
    int flags = 0;
    // The flags are a copy of the enclosing group's: the group's operator
    // applies once, to the group.
    bool inherited = false;

    bool negated() const { return (flags & kNot) != 0; }
};

// The tree of a search text; null gives an empty list.
TokenList unibrowser_search_searchstring_to_tokenlist(const char *text);

// A UTF-8 text cut to at most n bytes, never inside a character.
std::string cut_utf8(const std::string &text, size_t n);

} // namespace qor::search
