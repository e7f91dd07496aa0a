#pragma once

namespace qor::test {

// The handler the application runs under: an X error is ignored, not the
// end of the process. The tests share one display, where another test
// program's window can be gone between two of the toolkit's requests.
void ignore_x_errors();

} // namespace qor::test
