/*
** windows/wind/wind_refresh.h
** Redrawing every window at once, after the interface's colours changed.
*/
#pragma once

extern "C" {

/* Every window, from the top down, redraws what it shows. */
void wind_refreshall();

} // extern "C"
