/*
** browser/calendar/calendar.h
** The activity calendar: per local date, the lessons, documents,
** projects and help files the user opened or finished, kept in
** "qorcalendar.json" in the preferences folder.
*/
#pragma once

#include "qor/types.h"

#include <string>
#include <vector>

extern "C" {

/* Registers the calendar's classes and those of its window, and opens
   the calendar. Run once with the patcher interface's classes, and again
   by an event added while no calendar exists. */
void calendar_init(void);
/* Makes the calendar from its file once; none without a preferences
   folder. True when a calendar exists. */
bool calendar_open(void);
/* Records the file under today, replacing an equal event (same pathname
   and type) there, and writes the file at once; ignored while the recent
   lists start, without a calendar and for a path that does not resolve. */
void calendar_addevent(const char *pathname, const char *name, symbol *type, symbol *kind);
/* Writes the calendar when an event was added since it was last written,
   then tells its clients "modified". */
void calendar_autosave(void);
/* The calendar as an object its clients attach to, or null. */
object *calendar_object(void);
/* The events of the dates the age range ("today" … "morethan30days")
   covers, and the index-th of them in range order (false past the end). */
qlong calendar_numitemsinrange(symbol *range);
/* The index-th event of the range into `out` (a `qor::calendar::Event`
   pointer); null past the end. */
void calendar_getnthiteminrange(symbol *range, qlong index, const void **out);
/* Walks the dates newest first (flags & 1: oldest first) for an event of
   the type whose file name is `filename`; with flags & 2 the walk goes on
   until a match of the kind passed in. The last match's time and kind,
   or a cleared date and a null kind. */
void calendar_search(const char *filename, symbol *type, qlong flags, qlong *date, symbol **kind);
/* 0 nothing recorded today, 1 something, 2 a completed lesson. */
qlong calendar_todayisspecial(void);

} // extern "C"

namespace qor::calendar {

struct Event {
    qlong time; // seconds since 1904-01-01 in local time
    symbol *kind;
    symbol *type;
    std::string pathname;
    std::string name;
    symbol *filekind = nullptr; // for its icon; found when recorded or read
};

/* The events of the range in range order, all at once. */
std::vector<const Event *> events_in_range(symbol *range);
/* The index-th event of the range, or null. */
const Event *nthiteminrange(symbol *range, qlong index);
/* The events of a date in the order added, or null for a day without. */
const std::vector<Event> *day_events(qlong year, qlong month, qlong day);
/* Opens the event's file as its type asks. */
void open_event(const Event &e);
/* The day state of a date: 0, 1 or 2. */
qlong daystate(qlong year, qlong month, qlong day);
/* The local time now, seconds since 1904, and a test's replacement for
   it (0 gives the system clock back). */
qlong now(void);
void setnow(qlong seconds1904);
/* Forgets the calendar, so that the next open reads the file again. */
void reset(void);
/* A new calendar read from the file in that folder instead. */
void openfrom(int16_t folder);
/* The date key of a time, "YYYY-MM-DD". */
std::string datekey(qlong seconds1904);

} // namespace qor::calendar
