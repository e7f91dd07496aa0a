/*
** boxes/watchpoints/wiretap_internal.h
** What the watchpoint's files share.
*/
#pragma once

#include "boxes/watchpoints/wiretap_record.h"

namespace qor {

/* The "monitor" method: the outlet hands it every message it sends on the
   watched connection, on the sending thread. */
void wiretap_monitor(t_wiretap *x, symbol *s, qlong argc, atom *argv);
/* Posts the message as the console's row of the sending object. */
void wiretap_post(t_wiretap *x, symbol *s, qlong argc, atom *argv);
/* The class's "lastmessage" attribute, whose notification clients hear. */
object *wiretap_lastmessage_attr();

} // namespace qor
