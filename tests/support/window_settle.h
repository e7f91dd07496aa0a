#pragma once
// Waiting for the window system to take what the windows have painted:
// the UI library paints a window again only once the server has taken its
// previous painting, and forgets the paintings it waits for only when
// asked.

namespace qor::test {

// Every window of this process: the server has answered each painting
// sent so far, and the library knows it.
void settle_windows();

} // namespace qor::test
