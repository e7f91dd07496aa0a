#pragma once
// Tests of what the toolkit does only for an application (its X error
// handlers, its window behaviour) make it take the test process for one.
//
// The toolkit installs its X error handlers when it opens the display as
// an application, and puts back what was there before when it closes it,
// again only as an application. A display opened by an earlier test (no
// application then) and closed by this one leaves no handler at all:
// Xlib's own, which ends the process at the next error. Leaving the
// application behind therefore also puts back the test program's lenient
// handler.

namespace qor::test {

// From here the toolkit sees an application.
void act_as_application();
// Call once the toolkit objects the test made are gone: no application,
// and the test program's X error handler in force again.
void stop_acting_as_application();

} // namespace qor::test
