/*
** objects/web/jweb_program_url.h
** What a web-view box makes of a program URL's text: its parts as atoms,
** and the reference pages' search rewritten into a page URL.
*/
#pragma once

#include "qor/atom.h"

#include <string>
#include <string_view>
#include <vector>

constexpr size_t kJwebMaxParts = 1024;
constexpr size_t kJwebMaxPartBytes = 1023;

// The text split at "/" (not one right after a backslash, not the first
// character, no empty part after a final "/"), at most kJwebMaxParts parts
// of at most kJwebMaxPartBytes bytes each: the rest is dropped.
std::vector<std::string> jweb_splitparts(std::string_view text);

// One part, unescaped, as an atom: an int or a float for a number text
// (digits with at most one "." and an optional leading "-"), else a symbol.
void jweb_makeatom(std::string_view part, atom *out);

// The parts of a program URL's text as atoms.
std::vector<atom> jweb_parts_atoms(std::string_view text);

// The search of a reference page: `current` (the page's file:// URL) with
// "?search_results=" the results file relative to the page's folder and
// "&query=" the text after the last "/" of `text`, both escaped. Empty
// when `current` is no file:// URL; *unresolved set when its path does not
// resolve.
std::string jweb_refsearch_url(const std::string &current, const std::string &text, bool *unresolved);
