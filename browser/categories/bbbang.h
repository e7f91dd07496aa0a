/*
** browser/categories/bbbang.h
** "bbbang": a box object whose "bang" tells the objects attached to it
** "bbbang". The sound preview hears the end of a file through it.
*/
#pragma once

namespace qor::owners {

// Registers the class in "box", once.
void bbbang_initclass();

} // namespace qor::owners
