/*
** core/posting/post_alert.h
** The save-changes alert flags that wind_nosave and wind_nocancel set and
** the window layer reads and clears after each save-changes alert.
*/
#pragma once

namespace qor {

struct SaveAlertFlags {
    bool nosave;   /* "Save" disabled */
    bool nocancel; /* no "Cancel" wanted */
};

SaveAlertFlags savealert_flags();
void savealert_flags_clear();

} // namespace qor
