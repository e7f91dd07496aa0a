#include "support/boot.h"

namespace qor::test {

void boot() {
    static bool booted = false;
    if (booted)
        return;
    booted = true;
}

} // namespace qor::test
