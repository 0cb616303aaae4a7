/*
 * Decides what the correction field does with each typed character or pressed key, and computes
 * the text after an arrow step or after the field is left. A step takes the whole part of the
 * parsed number and clamps it to kMinimum..kMaximum, while leaving the field clamps only plain
 * whole numbers, so decimal or partial input is never rewritten.
 */
#include "correction_field.h"

#include <algorithm>
#include <cmath>

#include "coords/correction_text.h"
#include "coords/extended.h"

namespace kld2kml::form::correction_field {

namespace {

// An optional sign, then one or more digits, nothing else.
bool isWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // A lone sign or an empty text has no digit, so "-" and "" are not whole numbers.
    if (i == text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool isControl(char32_t character)
{
    // C0 codes, DEL and the C1 range count as control.
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

}  // namespace

bool acceptsTyped(char32_t character, char decimalSeparator)
{
    // "." is a decimal mark under every locale, as the grammar takes it.
    return (character >= U'0' && character <= U'9') || character == U'+' || character == U'-' || character == U'.' ||
           character == static_cast<unsigned char>(decimalSeparator);
}

KeyAction typed(char32_t character, char decimalSeparator)
{
    // CR and LF are tested first: as control characters they would otherwise be accepted.
    if (character == U'\r' || character == U'\n') return KeyAction::Refuse;
    if (isControl(character)) return KeyAction::Accept;
    return acceptsTyped(character, decimalSeparator) ? KeyAction::Accept : KeyAction::Refuse;
}

KeyAction pressed(Key key)
{
    switch (key) {
    case Key::Up:
        return KeyAction::StepUp;
    case Key::Down:
        return KeyAction::StepDown;
    case Key::Enter:
        break;
    }
    return KeyAction::Refuse;
}

std::string steppedText(std::string_view text, int direction, char decimalSeparator)
{
    const auto value = correctionTextValue(text, decimalSeparator);
    // The step comes first and the bounds after it.
    const Extended whole = value ? std::trunc(*value) : 0;
    // For "-2.7" stepped up, trunc gives -2 and adding 1 gives -1, already within the bounds.
    const Extended stepped = std::clamp<Extended>(whole + direction, kMinimum, kMaximum);
    return std::to_string(static_cast<int>(stepped));
}

std::string boundedText(std::string_view text)
{
    if (!isWholeNumber(text)) return std::string(text);
    // The text holds only a sign and digits, so the separator passed never matters.
    const auto value = correctionTextValue(text, '.');
    if (!value) return std::string(text);
    if (*value < kMinimum) return std::to_string(kMinimum);
    if (*value > kMaximum) return std::to_string(kMaximum);
    return std::string(text);
}

}  // namespace kld2kml::form::correction_field
