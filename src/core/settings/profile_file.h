#pragma once

// An INI file read and written one key at a time, as config.ini is.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kld2kml {

// An INI file read and written one key at a time, each call opening the file
// and releasing it before it returns.
//
// Reading: section and key names match without regard to case, blanks around
// names and values are ignored, a value in one pair of double quotes is read
// without them and cut after 2047 characters; comment lines (";" or "#") are
// passed over; the first of duplicate sections or keys counts; a line ends at
// CR LF, LF or a lone CR (old Mac files), and a UTF-8 byte-order mark at the
// start is ignored.
// Only a regular file of at most kMaxFileSize bytes is read: anything else
// in its place (a FIFO, a link to a device, a larger file) cannot be read.
// A file in UTF-16 with its byte-order mark (Notepad's "Unicode") is read as
// its text and written back in UTF-16; a file that cannot be read or decoded
// reads as empty.
//
// Writing replaces the key's line in place, or adds "key=value" at the end of
// its section, or the section at the end of the file; everything else stays
// exactly as it was, and new lines end in CR LF. The file is written whole or
// not at all. A file that is there but could not be read or decoded is never
// replaced: writing it fails, saying why.
class ProfileFile {
public:
    static constexpr std::size_t kMaxValueLength = 2047;
    // More than any settings file holds: two short keys and what a user adds.
    static constexpr std::size_t kMaxFileSize = std::size_t{4} << 20;

    enum class State {
        Missing,      // no file: every key reads as its default
        Read,         // read as text
        Unreadable,   // there, but the system refuses to read it
        Undecodable,  // read, but no text: broken UTF-16, or NUL bytes without a byte-order mark
    };

    explicit ProfileFile(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const { return file_; }

    // The key's value, or defaultValue when the file, the section or the key is missing.
    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // Writes the value so that it reads back as it is: line breaks become blanks
    // (a value cannot add lines to the file), and a value with blanks at either
    // end, or one wrapped in quotes, is written in quotes. A write the system
    // refuses, or one to a file that is Unreadable or Undecodable, fails with
    // "Unable to write to %s" naming the file, and the reason.
    void writeString(std::string_view section, std::string_view key, std::string_view value) const;

    // What reading the file finds now.
    State state() const;

private:
    std::filesystem::path file_;
};

}  // namespace kld2kml
