/*
** browser/calendar/calendar_stream.h
** The calendar stream: a box listing recorded events by age under
** collapsible headers, asking a data model of fixed messages; and the
** calendar's own data model, which adapts the activity calendar to it.
*/
#pragma once

#include "qor/jbox.h"
#include "qor/types.h"

class CalendarStreamComponent;

extern "C" {

/* Registers "calendarstream" (box) and "calendarstream_datamodel". */
void calendarstream_initclass(void);
/* Null without a creation dictionary among the atoms. */
void *calendarstream_new(symbol *name, qlong argc, atom *argv);

} // extern "C"

namespace qor::calendar {

struct StreamBox {
    jbox b;
    object *model; // owned
    symbol *dragrole;
    symbol *name;
    object *calendar;
    object *view;          // the view it is shown in
    object *componentview; // the view its component is in
    CalendarStreamComponent *component;
};

/* The row height every stream box's event rows share (24 at start). */
double stream_rowheight(void);
/* The age ranges in stream order, "today" … "morethan30days". */
symbol *stream_category(qlong index);
constexpr qlong kStreamCategories = 11;

} // namespace qor::calendar
