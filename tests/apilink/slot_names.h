#pragma once
// Every slot's name in the order the link hands them over, the names
// handed over twice included: the slot list (apilink/slots.def) expanded.

#include <string>
#include <vector>

namespace qor::test {

inline std::vector<std::string> slot_names() {
    std::vector<std::string> names;
#define QOR_GROUP(number, name, count)
#define QOR_SLOT(name) names.push_back(#name);
#define QOR_SLOT_AGAIN(name) names.push_back(#name);
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END
    return names;
}

} // namespace qor::test
