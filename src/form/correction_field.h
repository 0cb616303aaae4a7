#pragma once

// The correction field's rules: which keys it takes, its steps and bounds, its repeat times.

#include <chrono>
#include <string>
#include <string_view>

namespace kld2kml::form::correction_field {

// A correction field is a one-line text field with up and down buttons. Its
// text is what the conversion reads; these are the rules of editing it, the
// same whichever toolkit draws the field.

inline constexpr int kMinimum = -5;
inline constexpr int kMaximum = 5;
// Holding a button steps once, again after kRepeatDelay, then every kRepeatInterval.
inline constexpr std::chrono::milliseconds kRepeatDelay{400};
inline constexpr std::chrono::milliseconds kRepeatInterval{100};

// What a key does to the field.
enum class KeyAction {
    Accept,    // the field's editor handles the key as usual
    Refuse,    // the key is dropped and a beep sounds
    StepUp,    // the field steps up by one instead
    StepDown,  // the field steps down by one instead
};

// The keys told apart by what they are rather than by the character they type.
enum class Key { Up, Down, Enter };

// Whether typing `character` is accepted: digits, "+", "-" and the decimal
// separator. The one key filter of the field.
bool acceptsTyped(char32_t character, char decimalSeparator);

// What typing `character` does: Enter (CR or LF) is refused, other control
// characters are editing keys (Backspace, Tab, shortcuts) and pass, any other
// character is accepted only when the key filter accepts it.
KeyAction typed(char32_t character, char decimalSeparator);

// What pressing `key` does: the arrow keys step, Enter is refused.
KeyAction pressed(Key key);

// The text a step writes: the whole part of the text's number (toward zero;
// 0 for a text that is no number), moved by `direction` (+1 or -1) and then
// kept within the bounds, so "9" down gives "5".
std::string steppedText(std::string_view text, int direction, char decimalSeparator);

// The text leaving the field leaves: a whole number (an optional sign and
// digits) outside the bounds becomes the nearer bound; any other text, an
// empty one included, stays as typed.
std::string boundedText(std::string_view text);

}  // namespace kld2kml::form::correction_field
