/*
 * Turns a file's facts into notes, and the notes into warning lines that warn prefixes and sends
 * to standard error. notesOf sums the per-track counts. fileWarnings builds the sentences in a
 * fixed order, and trackList condenses runs of consecutive track numbers into ranges.
 */
#include "file_warnings.h"

namespace kld2kml::cli {
namespace {

// Track numbers as a reader takes them in: "3", "3 and 5", "2, 5-9 and 12".
std::string trackList(const std::vector<std::size_t>& tracks)
{
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < tracks.size();) {
        std::size_t last = i;
        while (last + 1 < tracks.size() && tracks[last + 1] == tracks[last] + 1) ++last;
        // A run of three or more becomes a range, so 2,5,6,7,8,9,12 gives "2", "5-9" and "12". A
        // pair such as 3,4 stays as two separate numbers.
        if (last - i >= 2) {
            parts.push_back(std::to_string(tracks[i]) + "-" + std::to_string(tracks[last]));
            i = last + 1;
        } else {
            parts.push_back(std::to_string(tracks[i++]));
        }
    }
    std::string list;
    for (std::size_t i = 0; i < parts.size(); ++i)
        list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return list;
}

}  // namespace

void warn(Console& console, const std::string& text)
{
    console.write(Stream::Err, "kld2kml-cli: warning: " + text + '\n');
}

FileNotes notesOf(const FileFacts& facts)
{
    FileNotes notes;
    for (const auto& track : facts.tracks) {
        // Only tracks that have points past the end are listed, and they keep the order of
        // facts.tracks.
        if (track.pointsPastEnd == 0) continue;
        notes.tracksRunningPastEnd.push_back(track.number);
        notes.pointsPastEnd += track.pointsPastEnd;
    }
    for (const auto& track : facts.tracks) notes.pointsOutsideChina += track.pointsOutsideChina;
    notes.tracksPastEnd = facts.tracksPastEnd;
    // holdsTracks is false only when the facts list no track; fileWarnings then adds the "holds no
    // track" line.
    notes.holdsTracks = !facts.tracks.empty();
    return notes;
}

std::vector<std::string> fileWarnings(const std::string& input, const FileNotes& notes)
{
    std::vector<std::string> warnings;
    if (const auto& tracks = notes.tracksRunningPastEnd; !tracks.empty()) {
        // A point cut short keeps the bytes the file holds of it.
        const std::string points = std::to_string(notes.pointsPastEnd);
        // With one track the count is that track's own, so the sentence can say "its last N
        // points".
        if (tracks.size() == 1)
            warnings.push_back(input + ": track " + trackList(tracks) + " runs past the end of the file: its last " +
                               points + (notes.pointsPastEnd == 1 ? " point reads" : " points read") +
                               " with missing bytes as 0");
        else
            warnings.push_back(input + ": tracks " + trackList(tracks) + " run past the end of the file: " + points +
                               " points in all read with missing bytes as 0");
    }
    if (const auto& past = notes.tracksPastEnd) {
        // A range whose two ends match names a single track, as in "track 7".
        if (past->first == past->last)
            warnings.push_back(input + ": track " + std::to_string(past->first) + " lies past the end of the file");
        else
            warnings.push_back(input + ": tracks " + std::to_string(past->first) + "-" + std::to_string(past->last) +
                               " lie past the end of the file");
    }
    if (const auto outside = notes.pointsOutsideChina; outside > 0)
        warnings.push_back(
            input + ": " + std::to_string(outside) +
            (outside == 1 ? " point outside China is left as it is" : " points outside China are left as they are"));
    if (!notes.holdsTracks) warnings.push_back(input + ": the file holds no track");
    return warnings;
}

}  // namespace kld2kml::cli
