/*
** objects/web/jweb.h
** The "jweb" box: a web page shown live in a locked patcher, a placeholder
** with its URL and title while unlocked.
*/
#pragma once

// Registers "jweb" and its history entries; the interface classes' start-up
// calls it.
void jweb_initclass();
