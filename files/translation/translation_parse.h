/*
** files/translation/translation_parse.h
** Reading translation files: the CSV form (one entry a line) and the
** quoted-pair form ("source" = "translation"), each entry handed to a
** function as source and translated text.
*/
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

using TranslationEntry = std::function<void(const std::string &source, const std::string &text)>;

/* The fields of one CSV line (without its line feed). A line that ends
   inside a quoted part loses its last field. */
std::vector<std::string> translation_parsecsvline(std::string_view line);

/* Every entry of a CSV text: the first field the source, the last field
   that is not empty after the second the translation. */
void translation_parsecsv(std::string_view text, const TranslationEntry &entry);

/* Every entry of a quoted-pair text. */
void translation_parsepairs(std::string_view text, const TranslationEntry &entry);

} // namespace qor
