/*
** core/hooks/install.h
** How a higher folder hands its services down. A lower folder owns a hook
** table (a plain struct of function pointers, constant-initialised, so it
** is valid before any constructor runs); the higher folder fills it from
** its entries file when the library is loaded, before any boot step can
** call through it. Load order between folders therefore does not matter.
*/
#pragma once

namespace qor {

struct HookInstaller {
    explicit HookInstaller(void (*install)()) { install(); }
};

} // namespace qor

/* Runs fn once when the library (or a test binary holding the object
   libraries) is loaded. One use per folder, in its entries file. */
#define QOR_INSTALL_HOOKS(fn) static const ::qor::HookInstaller qor_hook_installer_##fn{fn}
