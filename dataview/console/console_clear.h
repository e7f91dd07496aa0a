/*
** dataview/console_clear.h
** Clearing the console's rows.
*/
#pragma once

extern "C" {

/* Empties the console on the main thread (at once when called there). */
void qorwindowcontroller_clearall(void);

} // extern "C"
