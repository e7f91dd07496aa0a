/*
** windows/frame/view_frame_services.h
** What a patcher view asks of the frame around its canvas for its
** geometry, toolbars, click screens and find bar, and of the command
** model for its menus: handed down into the views' hook table.
*/
#pragma once

namespace qor {
struct ViewHooks;
} // namespace qor

void install_view_frame_services(qor::ViewHooks &h);
