#pragma once

// The cleaning saved in config.ini: its keys, read by both windows and as the command line's defaults, never written.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "track/track_cleaning.h"

namespace kld2kml {

// The keys of section "CONFIG" that save a cleaning rule, in the rules' order:
// DropMissing, DropOverflow and DropRepeats are 1 or 0; DropSpikes, SplitGap
// and Simplify distances in metres; MaxPoints a point limit. A key that is
// missing or empty leaves its rule off.
enum class CleaningKey { dropMissing, dropOverflow, dropRepeats, dropSpikes, splitGap, simplify, maxPoints };
inline constexpr std::array kCleaningKeys{CleaningKey::dropMissing, CleaningKey::dropOverflow, CleaningKey::dropRepeats,
                                          CleaningKey::dropSpikes,  CleaningKey::splitGap,     CleaningKey::simplify,
                                          CleaningKey::maxPoints};
std::string_view cleaningKeyName(CleaningKey key);

// A saved key that sets its rule, as the file says it.
struct SavedCleaningKey {
    CleaningKey key;
    std::string value;
};

// The cleaning saved in `file`, the keys for which `skipped` is true left
// unread (the command line's own options replace them); `applied`, when
// given, receives each key that sets a rule. A value that is none of its
// key's fails, naming the file and the key.
TrackCleaning readCleaning(const std::filesystem::path& file, const std::function<bool(CleaningKey)>& skipped = {},
                           std::vector<SavedCleaningKey>* applied = nullptr);

}  // namespace kld2kml
