// Opening a document on Linux: xdg-open, started without a shell.

#include "files/document_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace kld2kml {
namespace {

bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

DesktopOpener::~DesktopOpener()
{
    for (const long pid : started_) waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

bool DesktopOpener::open(const std::filesystem::path& file)
{
    // The openers started before that have ended are collected.
    std::erase_if(started_, [](long pid) { return waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG) != 0; });
    if (!hasDisplay()) return false;
    // An absolute name begins with "/": xdg-open cannot take it for an option.
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    std::string name = (error ? file : absolute).string();
    std::string program = "xdg-open";
    char* arguments[] = {program.data(), name.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
    started_.push_back(pid);
    return true;
}

}  // namespace kld2kml
