/*
** runtime/ipc/qorremote_init.cpp
** The remote-object layer's initialisation: the per-user private folder
** its pipes and local sockets live in, the pipe class, both connection
** classes, the proxy class and the server's classes. Runs once however
** often it is called.
*/
#include "platform/ipc/ipc_names.h"
#include "runtime/ipc/qorserver_internal.h"
#include "runtime/runtime_entries.h"
#include "qor/post.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace qor {

void namedpipewrapper_initclass();

namespace {

// Peers find the folder by this prefix, so it never changes between builds.
constexpr const char *kRemoteFolderPrefix = "org.vantrell.qor";

std::once_flag initialised;
std::string private_folder;

} // namespace

std::string remote_private_folder() {
    qorremote_init();
    return private_folder;
}

} // namespace qor

void qorremote_init() {
    std::call_once(qor::initialised, [] {
        qor::private_folder = qor::platform::private_ipc_folder(qor::kRemoteFolderPrefix);
        if (qor::private_folder.empty())
            error("remote: no private folder /tmp/%s.%u for pipes and sockets: %s",
                  qor::kRemoteFolderPrefix, unsigned(geteuid()), std::strerror(errno));
        qor::namedpipewrapper_initclass();
        qor::tcpconnection_initclass();
        qor::namedpipeconnection_initclass();
        qor::remoteobject_initclass();
        qor::qorserver_initclasses();
    });
}
