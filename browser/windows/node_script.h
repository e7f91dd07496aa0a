/*
** browser/windows/node_script.h
** "node.script": a box that runs a Node.js script as a child process and
** turns each line the script prints into a message from its outlets.
*/
#pragma once

#include "qor/atom.h"

#include <string>
#include <vector>

// Registers "node.script" in "box" unless a class of that name is there
// already (an installed package's own).
void nodescript_initclass();

namespace qor::browser {

// The atoms of one printed line: words split at white space, a word that
// is all an integer or a float becomes a number, anything else a symbol.
std::vector<atom> nodescript_line_atoms(const std::string &line);

} // namespace qor::browser
