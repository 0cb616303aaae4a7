#pragma once

// The KMZ archive: a ZIP file of one deflated KML document, and the local time its entry carries.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/local_time.h"

struct z_stream_s;

namespace kld2kml {

// A time in the MS-DOS form a ZIP entry holds: the date (years from 1980,
// month, day) and the time of day (hours, minutes, seconds halved). A time
// before 1980 stands as its first moment, one after 2107 as that year's last.
struct ZipTime {
    std::uint16_t date;
    std::uint16_t time;
};
ZipTime zipTime(const LocalTime& time);

// The KMZ archive of a KML document: a ZIP archive of one entry, "doc.kml",
// the document's bytes deflated, its time `time`. A document of 4 GiB or
// more, which an entry without the 64-bit extensions cannot hold, is refused.
std::string kmzArchive(std::string_view kml, ZipTime time);

// The same archive written as its KML document is formed, a part at a time:
// the entry's data is deflated as it comes, and its CRC and sizes, unknown
// until the end, follow the data in a data descriptor (the local header's
// flag bit 3), as well as standing in the central directory.
class KmzStream {
public:
    explicit KmzStream(ZipTime time);
    ~KmzStream();
    KmzStream(const KmzStream&) = delete;
    KmzStream& operator=(const KmzStream&) = delete;
    // Deflates `kml`, the document's next bytes, adding the archive's next
    // bytes to `out` (the local header first). False, with nothing added,
    // when the entry cannot hold them: its document would reach 4 GiB.
    bool add(std::string_view kml, std::string& out);
    // Ends the archive, adding the rest of its bytes to `out`: the last of
    // the data, the data descriptor, the central directory. False, with
    // nothing added, when the archive would reach 4 GiB.
    bool finish(std::string& out);
    // How many of the document's bytes have been added.
    std::uint64_t documentBytes() const { return size_; }

private:
    void deflateInto(std::string& out, std::string_view bytes, bool last);
    std::unique_ptr<z_stream_s> stream_;
    ZipTime time_;
    std::uint32_t crc_;
    std::uint64_t size_ = 0, packed_ = 0;
    bool headed_ = false;
};

}  // namespace kld2kml
