/*
 * Reads the cleaning rules saved in section CONFIG into a TrackCleaning, never writing the file.
 * readCleaning walks kCleaningKeys in order and reads each key by the name cleaningKeyName gives.
 * It hands each non-empty text to take, which parses it by the key's kind. When take refuses a
 * value, wantedOf supplies the wording of the failure.
 */
#include "settings/saved_cleaning.h"

#include "failure.h"
#include "settings/profile_file.h"
#include "text/path_text.h"

namespace kld2kml {
namespace {

constexpr std::string_view kSection = "CONFIG";

// What a bad value of the key should have been.
std::string_view wantedOf(CleaningKey key)
{
    switch (key) {
    case CleaningKey::dropMissing:
    case CleaningKey::dropOverflow:
    case CleaningKey::dropRepeats:
        return "1 or 0";
    case CleaningKey::maxPoints:
        return "a whole number of points, at least 2";
    // The default branch serves dropSpikes, splitGap and simplify, the three distance keys.
    default:
        return "a distance in metres, a number above 0";
    }
}

// Sets the key's rule from its text; false when the text is none of the key's.
bool take(TrackCleaning& cleaning, CleaningKey key, const std::string& value)
{
    // A flag takes exactly "1" or "0"; "true" or " 1" is refused before the rule is touched.
    const auto flag = [&](bool& rule) {
        if (value != "1" && value != "0") return false;
        rule = value == "1";
        return true;
    };
    const auto metres = [&](std::optional<double>& rule) {
        rule = metresOfText(value);
        return rule.has_value();
    };
    switch (key) {
    case CleaningKey::dropMissing:
        return flag(cleaning.dropMissing);
    case CleaningKey::dropOverflow:
        return flag(cleaning.dropOverflow);
    case CleaningKey::dropRepeats:
        return flag(cleaning.dropRepeats);
    case CleaningKey::dropSpikes:
        return metres(cleaning.dropSpikes);
    case CleaningKey::splitGap:
        return metres(cleaning.splitGap);
    case CleaningKey::simplify:
        return metres(cleaning.simplify);
    case CleaningKey::maxPoints:
        cleaning.maxPoints = pointLimitOfText(value);
        return cleaning.maxPoints.has_value();
    }
    // Reached only for a value outside the enum's named keys.
    return false;
}

}  // namespace

std::string_view cleaningKeyName(CleaningKey key)
{
    switch (key) {
    case CleaningKey::dropMissing:
        return "DropMissing";
    case CleaningKey::dropOverflow:
        return "DropOverflow";
    case CleaningKey::dropRepeats:
        return "DropRepeats";
    case CleaningKey::dropSpikes:
        return "DropSpikes";
    case CleaningKey::splitGap:
        return "SplitGap";
    case CleaningKey::simplify:
        return "Simplify";
    case CleaningKey::maxPoints:
        return "MaxPoints";
    }
    return {};
}

TrackCleaning readCleaning(const std::filesystem::path& file, const std::function<bool(CleaningKey)>& skipped,
                           std::vector<SavedCleaningKey>* applied)
{
    const ProfileFile settings(file);
    TrackCleaning cleaning;
    for (const auto key : kCleaningKeys) {
        // A skipped key is never read, so even a bad saved value for it cannot fail.
        if (skipped && skipped(key)) continue;
        const std::string value = settings.readString(kSection, cleaningKeyName(key), "");
        // A missing or empty key leaves its rule as a default-made TrackCleaning has it.
        if (value.empty()) continue;
        if (!take(cleaning, key, value))
            throw Failure(pathText(file) + ": key " + std::string(cleaningKeyName(key)) + ": '" + value + "' is not " +
                          std::string(wantedOf(key)));
        // A flag of "0" turns nothing on, so it is not reported: DropRepeats=1 is listed in
        // applied, DropRepeats=0 is not.
        if (applied && value != "0") applied->push_back({key, value});
    }
    return cleaning;
}

}  // namespace kld2kml
