/*
** runtime/system/calendar_grid.h
** Month grids of the proleptic Gregorian calendar: on which weekday a
** month begins and how many days it has.
*/
#pragma once

/* For month 1..12 of the year: the weekday of its first day (0 Sunday ..
   6 Saturday) and its number of days. False, both untouched, for a month
   out of range. */
bool calendargrid_firstdayofmonth(int year, int month, int *firstweekday, int *days);
