#include "settings/profile_file.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "text/ascii_text.h"
#include "failure.h"
#include "text/utf8.h"
#include "files/whole_file.h"

namespace kld2kml {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool isQuoted(std::string_view text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// One line of the file: where it starts and ends (its line break not included).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;  // start of the following line
};

// The file's text split into lines, and what each line is.
class Layout {
public:
    explicit Layout(const std::string& text) : text_(text)
    {
        std::size_t start = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
        // A line ends at CR LF, LF, or CR alone (as old Mac editors wrote).
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            std::size_t next = end == text.size() ? end : end + 1;
            if (text.compare(end, kLineEnd.size(), kLineEnd) == 0) next = end + kLineEnd.size();
            lines_.push_back({start, end, next});
            start = next;
        }
    }

    std::string_view textOf(std::size_t line) const
    {
        return std::string_view(text_).substr(lines_[line].begin, lines_[line].end - lines_[line].begin);
    }
    std::size_t count() const { return lines_.size(); }
    const Line& operator[](std::size_t line) const { return lines_[line]; }

    std::optional<std::string_view> sectionName(std::size_t line) const
    {
        const auto text = trimmed(textOf(line));
        if (text.size() < 2 || text.front() != '[') return std::nullopt;
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return trimmed(text.substr(1, close - 1));
    }

    // A key's line: its key and raw value (blanks trimmed, quotes kept).
    std::optional<std::pair<std::string_view, std::string_view>> entry(std::size_t line) const
    {
        const auto text = trimmed(textOf(line));
        if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') return std::nullopt;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        return std::pair{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1))};
    }

    // The first section of that name: the lines after its header, up to the next section.
    std::optional<std::pair<std::size_t, std::size_t>> section(std::string_view name) const
    {
        for (std::size_t line = 0; line < count(); ++line) {
            const auto found = sectionName(line);
            if (!found || !sameIgnoringAsciiCase(*found, name)) continue;
            std::size_t end = line + 1;
            while (end < count() && !sectionName(end)) ++end;
            return std::pair{line + 1, end};
        }
        return std::nullopt;
    }

    std::optional<std::size_t> keyLine(std::pair<std::size_t, std::size_t> section, std::string_view key) const
    {
        for (std::size_t line = section.first; line < section.second; ++line) {
            const auto found = entry(line);
            if (found && sameIgnoringAsciiCase(found->first, key)) return line;
        }
        return std::nullopt;
    }

private:
    const std::string& text_;
    std::vector<Line> lines_;
};

// How the file's text is stored: as bytes (UTF-8, or whatever the user's
// editor wrote, read as it is), or as UTF-16 with its byte-order mark, as
// Windows' Notepad saves "Unicode".
enum class Encoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

struct Contents {
    std::string text;  // as UTF-8 for a UTF-16 file
    Encoding encoding = Encoding::Bytes;
    ProfileFile::State state = ProfileFile::State::Missing;
    std::string unread;  // for a file that is there but not read as text: why it is kept as it is
};

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// UTF-16 after its byte-order mark as UTF-8; nothing when it is no UTF-16.
std::optional<std::string> fromUtf16(std::string_view bytes, Encoding encoding)
{
    if (bytes.size() % 2 != 0) return std::nullopt;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return encoding == Encoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
    };
    std::string text;
    text.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        }
        appendUtf8(text, c);
    }
    return text;
}

// UTF-8 text as UTF-16 with its byte-order mark; a byte that is not part of
// a UTF-8 character stands as U+FFFD.
std::string toUtf16(std::string_view text, Encoding encoding)
{
    std::string bytes(encoding == Encoding::Utf16LittleEndian ? kUtf16LittleEndianMark : kUtf16BigEndianMark);
    bytes.reserve(2 * text.size() + 2);
    const auto put = [&](char32_t unit) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        if (encoding == Encoding::Utf16LittleEndian)
            (bytes += low) += high;
        else
            (bytes += high) += low;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8CharacterAt(text, i);
        i += character.length;
        const char32_t c = character.valid ? character.value : 0xFFFD;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return bytes;
}

// Why a file the system would not read is kept as it is.
std::string unreadReason(const std::error_code& error)
{
    return "It cannot be read (" + reasonOf(error) + "), so it is left as it is";
}

// The error the C library's last call left, or a plain input/output error when it left none.
std::error_code lastError()
{
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// The file's bytes, if it is a file that can be read whole: the state and
// why it is kept as it is, otherwise. Only a regular file is opened, so that
// a FIFO cannot block the program and a link to a device cannot feed it for
// ever; a folder in its place says nothing, for no write can replace it.
Contents bytesOf(const std::filesystem::path& file, std::string& bytes)
{
    Contents contents;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return contents;
    contents.state = ProfileFile::State::Unreadable;
    // A link that leads nowhere it can end (a loop) is there, but cannot be read.
    if (error) {
        contents.unread = unreadReason(error);
        return contents;
    }
    if (status.type() == std::filesystem::file_type::directory) return contents;
    if (status.type() != std::filesystem::file_type::regular) {
        contents.unread = "It is not a regular file, so it is left as it is";
        return contents;
    }
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        contents.unread = unreadReason(lastError());
        return contents;
    }
    // Read a block at a time, up to one byte past the bound, which tells a
    // file that is larger: the room taken is the file's, not the bound's.
    char block[65536];
    errno = 0;
    while (bytes.size() <= ProfileFile::kMaxFileSize && in) {
        in.read(block, static_cast<std::streamsize>(sizeof block));
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        contents.unread = unreadReason(lastError());
        return contents;
    }
    if (bytes.size() > ProfileFile::kMaxFileSize) {
        contents.unread = "It is larger than a settings file can be (" +
                          std::to_string(ProfileFile::kMaxFileSize / (1024 * 1024)) + " MiB), so it is left as it is";
        return contents;
    }
    contents.state = ProfileFile::State::Read;
    return contents;
}

Contents contentsOf(const std::filesystem::path& file)
{
    std::string bytes;
    Contents contents = bytesOf(file, bytes);
    if (contents.state != ProfileFile::State::Read) return contents;
    contents.state = ProfileFile::State::Read;
    const auto undecodable = [&] {
        contents.state = ProfileFile::State::Undecodable;
        contents.unread = "It holds no text that can be read, so it is left as it is";
        return contents;
    };
    for (const auto& [mark, encoding] : {std::pair{kUtf16LittleEndianMark, Encoding::Utf16LittleEndian},
                                         std::pair{kUtf16BigEndianMark, Encoding::Utf16BigEndian}}) {
        if (!bytes.starts_with(mark)) continue;
        contents.encoding = encoding;
        auto text = fromUtf16(std::string_view(bytes).substr(mark.size()), encoding);
        if (!text) return undecodable();
        contents.text = std::move(*text);
        return contents;
    }
    // NUL bytes without a byte-order mark: UTF-16 that lost its mark, or no text at all.
    if (bytes.find('\0') != std::string::npos) return undecodable();
    contents.text = std::move(bytes);
    return contents;
}

// The value as written: line breaks become blanks, and quotes keep what
// reading would otherwise take away.
std::string storedValue(std::string_view value)
{
    std::string stored(value);
    for (char& c : stored)
        if (c == '\r' || c == '\n') c = ' ';
    if (!stored.empty() && (isBlank(stored.front()) || isBlank(stored.back()) || isQuoted(stored)))
        stored = '"' + stored + '"';
    return stored;
}

}  // namespace

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const std::string text = contentsOf(file_).text;
    const Layout layout(text);
    const auto lines = layout.section(section);
    const auto line = lines ? layout.keyLine(*lines, key) : std::nullopt;
    if (!line) return std::string(defaultValue);
    auto value = layout.entry(*line)->second;
    if (isQuoted(value)) value = value.substr(1, value.size() - 2);
    // A long value is cut to its first kMaxValueLength bytes, never within a
    // character: a character cut in two would read back, once saved, as
    // U+FFFD and so as another value.
    std::size_t cut = std::min(value.size(), kMaxValueLength);
    for (int back = 0;
         back < 3 && cut > 0 && cut < value.size() && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return std::string(value.substr(0, cut));
}

void ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value) const
{
    Contents contents = contentsOf(file_);
    // Nothing is replaced that was not read whole: what could not be read
    // would be lost.
    if (!contents.unread.empty()) throw Failure(message::unableToWriteTo(file_), contents.unread);
    std::string& text = contents.text;
    const Layout layout(text);
    const std::string keyLine = std::string(key) + "=" + storedValue(value);
    std::string written;
    if (const auto lines = layout.section(section)) {
        if (const auto line = layout.keyLine(*lines, key)) {
            written = text.substr(0, layout[*line].begin) + keyLine + text.substr(layout[*line].end);
        } else {
            // After the section's last line that is not blank.
            std::size_t last = lines->first - 1;
            for (std::size_t l = lines->first; l < lines->second; ++l)
                if (!trimmed(layout.textOf(l)).empty()) last = l;
            const Line& after = layout[last];
            const bool broken = after.next > after.end;
            written = text.substr(0, after.next) + (broken ? "" : std::string(kLineEnd)) + keyLine +
                      std::string(kLineEnd) + text.substr(after.next);
        }
    } else {
        written = text;
        if (!written.empty() && written.back() != '\n' && written.back() != '\r') written += kLineEnd;
        ((written += "[") += section) += "]";
        (((written += kLineEnd) += keyLine) += kLineEnd);
    }
    // Through a symbolic link to the file it stands for: the link stays.
    const auto refused = message::unableToWriteTo(file_);
    replaceFileWhole(linkedFile(file_),
                     contents.encoding == Encoding::Bytes ? written : toUtf16(written, contents.encoding), refused,
                     refused);
}

ProfileFile::State ProfileFile::state() const
{
    return contentsOf(file_).state;
}

}  // namespace kld2kml
