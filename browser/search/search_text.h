/*
** browser/search/search_text.h
** Small text steps the search language's files share: a term's text in
** lower case and without the quotes a user typed around it.
*/
#pragma once

#include <cctype>
#include <string>

namespace qor::search::text {

inline std::string lower(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::string unquote(std::string text) {
    if (!text.empty() && (text.front() == '"' || text.front() == '\''))
        text.erase(0, 1);
    if (!text.empty() && (text.back() == '"' || text.back() == '\''))
        text.pop_back();
    return text;
}

} // namespace qor::search::text
