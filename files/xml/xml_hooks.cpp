/*
** files/xml/xml_hooks.cpp
** The XML document's hook table, empty until the file dialogs exist.
*/
#include "files/xml/xml_hooks.h"

namespace qor {

namespace {
constinit XmlHooks s_hooks = {nullptr, nullptr};
}

XmlHooks &xml_hooks() { return s_hooks; }

} // namespace qor
