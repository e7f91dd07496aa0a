/*
** browser/categories/video_owner.h
** The video owner "browser_video": movie files of the content index with
** their collections as tabs and the include-built-in option, poster
** frames kept in the cache folder, and a live preview of the movie under
** the pointer in the thumbnail grid.
*/
#pragma once

namespace qor::owners {

// Defines the owner's preference, makes its class and registers it under
// "browser_video".
void video_categoryowner_initclass();

} // namespace qor::owners
