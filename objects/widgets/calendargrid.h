/*
** objects/widgets/calendargrid.h
** The cell rule of the "calendargrid" box: which date each of the 42 day
** cells of a month shows, the week starting on Sunday or on Monday.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct CalendarCell {
    qlong year, month, day;
    bool inmonth;
};

// Cell 0 to 41 of the month's grid; firstweekday 2 starts the week on
// Monday, anything else on Sunday. False for a month or cell out of range.
bool calendargrid_cell(qlong year, qlong month, qlong firstweekday, qlong cell, CalendarCell *out);

} // namespace qor
