/*
** browser/catalog/obc.h
** The objects-by-category list box "obc": its record, its categories of
** object-info rows, and what its model and component ask of it.
*/
#pragma once

#include "browser/catalog/objdata.h"
#include "browser/catalog/objectinfo.h"

#include "qor/jbox.h"

#include <memory>
#include <vector>

namespace qor::catalog {
class ObjectsByCategoryComponent;
}

// One category of the last filter: its rows in the filter's order.
struct obc_category {
    symbol *name = nullptr;
    std::vector<_objectinfo *> infos;
    bool open = true;
    bool showsall = true;
};

// What the box keeps beyond its attributes: the categories, the filter
// result their rows point into, and the component of the current view.
struct obc_state {
    std::vector<std::unique_ptr<obc_category>> categories;
    std::unique_ptr<objdata_table> result;
    qor::catalog::ObjectsByCategoryComponent *component = nullptr;
    ~obc_state();
};

struct t_obc {
    jbox b;
    symbol *fontname;
    symbol *selectedname;
    symbol *dragrole;
    double scrollpos;
    obc_state *state;
};

void obc_initclass();

namespace qor::catalog {

// Shared by every list of the run: a category's open flag by its name.
void openstates_save(t_obc *x);
void openstates_restore(t_obc *x);
// The open flag a category of that name had, when one was recorded.
bool openstate_lookup(symbol *name, bool *open);

} // namespace qor::catalog
