/*
** runtime/events/nested_wait.h
** Waiting for something that answers later (a dialog leaving its modal
** state, a pop-up menu's choice) in the run-loop object's nested "run".
** The toolkit's own modal loops are off in this build, so every modal
** wait of the program comes here. Main thread only.
*/
#pragma once

#include <functional>

namespace qor {

/* start gets the function to call with the answer, which may come after
   the wait has ended; the caller waits in the nested run loop until it
   comes. When the application quits first, stop is called and the wait
   answers 0. */
using NestedAnswer = std::function<void(int)>;
int nested_wait(const std::function<void(NestedAnswer)> &start, const std::function<void()> &stop);

/* True when something modal can be shown: a display and the toolkit's
   message thread. */
bool nested_canshow();

} // namespace qor
