/*
** docs/markup/markup_escape.h
** Plain text made safe to stand inside markup text.
*/
#pragma once

extern "C" {

// A new block (sysmem_newptr; the caller frees it with sysmem_freeptr):
// the text with every "&" as "&#0038;", "<" as "&#0060;" and ">" as
// "&#0062;". Null text gives an empty text; *result is null only when
// memory runs out.
void markup_escapedtext_util(const char *text, char **result);

} // extern "C"
