#pragma once

// Mounts of a child process's own, for the fault programs to change what it sees of the file systems.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace kld2kml::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The exit status of a child that the system gave no namespace: the test skips.
inline constexpr int kCannotIsolate = 77;

// Who the child is in a user namespace of its own, where one is needed
// because this is not root.
enum class NamespaceUser {
    // Root: with root's powers over the user's files, as a run by root has,
    // so that a fault is shown to hold against root's permission bypass
    // whoever runs the tests.
    Root,
    // The user itself: a program compared with a run outside the namespace
    // finds the same account, home and permissions as that run.
    Self,
};

namespace detail {

inline bool writeText(const char* file, const std::string& text)
{
    const int descriptor = ::open(file, O_WRONLY);
    if (descriptor < 0) return false;
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(descriptor);
    return written;
}

}  // namespace detail

// Gives this process and its children mounts of their own: a private mount
// namespace, in an unprivileged user namespace (as `user`) when this is not
// root. Ends the child with kCannotIsolate when the system allows neither.
inline void privateMounts(NamespaceUser user)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const auto uid = std::to_string(::getuid());
        const auto gid = std::to_string(::getgid());
        const std::string inside = user == NamespaceUser::Root ? "0" : uid;
        const std::string insideGroup = user == NamespaceUser::Root ? "0" : gid;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !detail::writeText("/proc/self/setgroups", "deny") ||
            !detail::writeText("/proc/self/uid_map", inside + " " + uid + " 1") ||
            !detail::writeText("/proc/self/gid_map", insideGroup + " " + gid + " 1"))
            ::_exit(kCannotIsolate);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kCannotIsolate);
}

}  // namespace kld2kml::test
