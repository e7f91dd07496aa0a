/*
** browser/catalog/querylist.h
** The query list box "querylist": thirteen fixed categories of things a
** person puts into a patcher, each filled once a run from a query kind,
** marked by the text typed so far (contains or starts with). The
** categories and their marks are shared by every query list.
*/
#pragma once

#include "browser/catalog/objectinfo.h"

#include "qor/jbox.h"

#include <string>
#include <vector>

namespace qor::catalog {
class ObjectsByCategoryComponent;
}

struct querylist_category {
    symbol *name = nullptr;
    std::vector<_objectinfo *> entries; // each one's "visible" is its mark
    int passed = 0;
    bool open = false;
    bool showsall = false;
};

struct t_querylist {
    jbox b;
    symbol *fontname;
    symbol *selectedname;
    double scrollpos;
    std::string *contains, *startswith; // the last texts, at most 63 bytes
    qor::catalog::ObjectsByCategoryComponent *component;
};

void querylist_initclass();
// Builds the categories once a run from objects of the query-kind class
// (the program's "querykind"; tests name a stand-in).
void querylist_init(symbol *kindclass = nullptr);
// The shared categories, in their fixed order; empty before querylist_init.
std::vector<querylist_category> &querylist_categories();
// The text as a filter keeps it: at most 63 bytes, cut at a character.
std::string querylist_filtertext(const char *text);
// Marks, in every category, the entries whose name contains the text or
// begins with it; an empty text marks all.
void querylist_mark(const std::string &text, bool startswith);
