// The whole-file writer on Windows, through the Win32 calls themselves.

#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "files/file_names.h"
#include "files/win32_file_name.h"
#include "text/path_text.h"
#include "files/whole_file.h"
#include "files/whole_file_detail.h"

namespace kld2kml {
namespace {

using whole_file::failCreating;
using whole_file::failWriting;

std::error_code lastError()
{
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::error_code errorOf(DWORD error)
{
    return {static_cast<int>(error), std::system_category()};
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (valid()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// False with the last error set when a write fails.
bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
        const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxChunk));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Whether an existing target must not be replaced: it is marked read-only.
void refuseWriteProtected(const std::filesystem::path& target, const FileFailures& failures)
{
    const DWORD attributes = GetFileAttributesW(win32FileName(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        failCreating(failures, errorOf(ERROR_ACCESS_DENIED));
}

// Another program holding the target open (a viewer, a virus scanner, an
// indexer) makes Windows refuse the rename for a moment.
bool heldByAnotherProgram(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// A folder or a read-only file in the target's place refuses the rename for good.
bool refusesForGood(const std::wstring& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// The console's interrupts (Ctrl+C, Ctrl+Break, the console closing, logoff,
// shutdown) end the program from a thread of their own. The console keeps one
// list of handlers for the whole process and calls them with no context of
// ours, so the gate between them and the writers is the process's own.
struct InterruptGate {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    int holders = 0;      // writers with a temporary name visible
    bool ending = false;  // an interrupt waits for them
};

InterruptGate& interruptGate()
{
    // Made before any thread can ask, and never torn down: nothing waits on
    // a destroyed gate while the program ends.
    static constinit InterruptGate gate;
    return gate;
}

// An interrupt waits until no temporary name is visible, then takes its
// course: on to the next handler, and to the system's own, which ends the
// program. A writer that would show a new name meanwhile waits for that end.
BOOL WINAPI holdInterrupt(DWORD)
{
    InterruptGate& gate = interruptGate();
    AcquireSRWLockExclusive(&gate.lock);
    gate.ending = true;
    while (gate.holders > 0) SleepConditionVariableSRW(&gate.changed, &gate.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&gate.lock);
    return FALSE;
}

// Holds back the console's interrupts while a temporary name is visible, so
// that they cannot strand it; one that came meanwhile ends the program as
// soon as the last such name is gone.
class InterruptsHeld {
public:
    InterruptsHeld()
    {
        static const bool handled = SetConsoleCtrlHandler(holdInterrupt, TRUE) != 0;
        (void)handled;
        InterruptGate& gate = interruptGate();
        AcquireSRWLockExclusive(&gate.lock);
        while (gate.ending) SleepConditionVariableSRW(&gate.changed, &gate.lock, INFINITE, 0);
        ++gate.holders;
        ReleaseSRWLockExclusive(&gate.lock);
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    ~InterruptsHeld()
    {
        InterruptGate& gate = interruptGate();
        AcquireSRWLockExclusive(&gate.lock);
        if (--gate.holders == 0) WakeAllConditionVariable(&gate.changed);
        ReleaseSRWLockExclusive(&gate.lock);
    }
};

// A new file under a temporary name beside the target, open for writing and
// for its rename, and shared with nobody: while it is open, no other program
// opens, renames or deletes it, which tells a sweeping run that a writer
// holds it. CREATE_NEW: the temporary name must be new, so nothing else is
// ever overwritten through it.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, const FileFailures& failures)
    {
        for (;;) {
            name_ = win32FileName(whole_file::temporaryBeside(target));
            Handle file(CreateFileW(name_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.valid()) {
                file_.emplace(std::move(file));
                return;
            }
            if (GetLastError() != ERROR_FILE_EXISTS) failCreating(failures, lastError());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removed through its own handle, unless it has taken the target's name;
    // by its name once closed, should the handle not do.
    ~TemporaryFile()
    {
        if (kept_) return;
        FILE_DISPOSITION_INFO removed{TRUE};
        if (SetFileInformationByHandle(file_->get(), FileDispositionInfo, &removed, sizeof removed)) return;
        file_.reset();
        DeleteFileW(name_.c_str());
    }
    HANDLE get() const { return file_->get(); }
    void keep() { kept_ = true; }

private:
    std::wstring name_;
    std::optional<Handle> file_;
    bool kept_ = false;
};

// Gives the open temporary file the target's name, through its handle (the
// file is shared with nobody, so no call that opens it by name could),
// waiting up to about two seconds for a program that holds the target to let
// it go. The name is whole: the system reads a name alone as one in the
// current folder.
bool renameOver(HANDLE file, const std::filesystem::path& target)
{
    std::error_code error;
    auto full = std::filesystem::absolute(target, error);
    if (error) full = target;
    const std::wstring fullName = win32FileName(full);
    std::string buffer(sizeof(FILE_RENAME_INFO) + fullName.size() * sizeof(wchar_t), '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(fullName.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, fullName.data(), fullName.size() * sizeof(wchar_t));

    constexpr int kAttempts = 40;
    constexpr auto kPause = std::chrono::milliseconds(50);
    for (int attempt = 1;; ++attempt) {
        if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) return true;
        const DWORD refused = GetLastError();
        if (attempt == kAttempts || !heldByAnotherProgram(refused) || refusesForGood(fullName)) {
            SetLastError(refused);
            return false;
        }
        std::this_thread::sleep_for(kPause);
    }
}

void replaceThroughTemporaryName(const std::filesystem::path& target, std::string_view bytes,
                                 const FileFailures& failures, bool forced)
{
    refuseWriteProtected(target, failures);
    const InterruptsHeld held;
    TemporaryFile temporary(target, failures);
    if (!writeAll(temporary.get(), bytes)) failWriting(failures, target, lastError());
    if (forced && !FlushFileBuffers(temporary.get())) failWriting(failures, target, lastError());
    if (!renameOver(temporary.get(), target)) failCreating(failures, lastError());
    temporary.keep();
}

// A path as the final-path call gives it, "\\?\" and all, in its plain form
// where it has one.
std::filesystem::path plainForm(std::wstring name)
{
    if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
    if (name.starts_with(L"\\\\?\\")) return name.substr(4);
    return name;
}

// The file an open handle stands for, every link on the way followed.
std::optional<std::filesystem::path> finalPathOf(HANDLE file)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            return plainForm(std::move(name));
        }
        name.resize(length);
    }
}

// A symbolic link's data as the file system keeps it.
struct SymbolicLinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteNameOffset;
    USHORT substituteNameLength;
    USHORT printNameOffset;
    USHORT printNameLength;
    ULONG flags;
    WCHAR names[1];
};
constexpr ULONG kRelativeLink = 0x1;

// Where a symbolic link leads, read from the link itself (for a link to a
// file that is not there yet, which no handle can follow).
std::optional<std::filesystem::path> symbolicLinkTarget(const std::wstring& link)
{
    const Handle file(CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) return std::nullopt;
    alignas(SymbolicLinkData) unsigned char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD size = 0;
    if (!DeviceIoControl(file.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &size, nullptr) ||
        size < offsetof(SymbolicLinkData, names))
        return std::nullopt;
    const auto* read = reinterpret_cast<const SymbolicLinkData*>(data);
    if (read->tag != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
    const auto nameAt = [&](USHORT offset, USHORT length) {
        return std::wstring(read->names + offset / sizeof(WCHAR), length / sizeof(WCHAR));
    };
    std::wstring to = nameAt(read->printNameOffset, read->printNameLength);
    if (to.empty()) {
        // The name for the system: "\??\C:\…" is "\\?\C:\…" for Win32 calls.
        to = nameAt(read->substituteNameOffset, read->substituteNameLength);
        if (to.starts_with(L"\\??\\")) to[1] = L'\\';
    }
    if (to.empty()) return std::nullopt;
    std::filesystem::path leadsTo = plainForm(to);
    if ((read->flags & kRelativeLink) == 0 && !leadsTo.is_absolute()) return std::nullopt;
    return leadsTo;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target, FileFailures failures)
    : target_(std::move(target)), failures_(std::move(failures))
{
}

void StagedFile::append(std::string_view bytes)
{
    bytes_.append(bytes);
}

StagedFile::~StagedFile() = default;

void StagedFile::commit()
{
    replaceThroughTemporaryName(target_, bytes_, failures_, forced_);
}

std::filesystem::path linkedFile(std::filesystem::path file)
{
    // As many links as the system itself follows before it gives up.
    constexpr int kMaxLinks = 63;
    for (int link = 0; link < kMaxLinks; ++link) {
        const std::wstring name = win32FileName(file);
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return file;
        // The system follows every link on the way when it opens the file; a
        // link it hides (Wine's view of a Unix link has no reparse point)
        // shows as a final path that names another file.
        const Handle opened(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (opened.valid()) {
            const auto final = finalPathOf(opened.get());
            std::error_code error;
            const auto full = std::filesystem::absolute(file, error).lexically_normal();
            if (!final || error || fileNameKey(*final) == fileNameKey(full)) return file;
            return *final;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return file;
        const auto to = symbolicLinkTarget(name);
        if (!to) return file;
        file = to->is_absolute() ? *to : file.parent_path() / *to;
    }
    return file;
}

bool nameTaken(const std::filesystem::path& file)
{
    // Not followed: a link that leads nowhere is there all the same.
    return GetFileAttributesW(win32FileName(file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeStaleTemporaryFiles(const std::filesystem::path& folder)
{
    const auto where = folder.empty() ? std::filesystem::path(L".") : folder;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(win32FileName(where / L".kld2kml-*.tmp").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The pattern also matches short names; the name itself must be one of ours.
        const std::filesystem::path name(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !whole_file::isTemporaryName(pathText(name)))
            continue;
        // A writer's file is shared with nobody: its removal fails while it is held.
        DeleteFileW(win32FileName(where / name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace kld2kml
