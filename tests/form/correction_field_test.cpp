// The rules of a correction field: which keys it takes, what a step writes,
// and what leaving it does to its text.

#include "correction_field.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kld2kml::form::correction_field {
namespace {

// One typed character, the decimal separator in force, and the action typed() is expected to
// return for it; name labels the case in test output.
struct TypedCase {
    const char* name;
    char32_t character;
    char separator;
    KeyAction action;
};

// Lets googletest print a failing case by its name rather than as raw bytes.
void PrintTo(const TypedCase& c, std::ostream* out)
{
    *out << c.name;
}

class Typed : public testing::TestWithParam<TypedCase> {};

TEST_P(Typed, FiltersCharacters)
{
    const TypedCase& c = GetParam();
    EXPECT_EQ(typed(c.character, c.separator), c.action);
}

// Under a ',' separator a '.' is still accepted, but under '.' a ',' is refused; Backspace, Tab,
// Delete and the paste shortcut pass through as editing keys, while Enter and line feed are
// refused like letters and blanks.
INSTANTIATE_TEST_SUITE_P(
    CorrectionField, Typed,
    testing::Values(
        TypedCase{"digit", U'7', '.', KeyAction::Accept}, TypedCase{"zero", U'0', '.', KeyAction::Accept},
        TypedCase{"nine", U'9', '.', KeyAction::Accept}, TypedCase{"plus", U'+', '.', KeyAction::Accept},
        TypedCase{"minus", U'-', '.', KeyAction::Accept}, TypedCase{"the separator", U'.', '.', KeyAction::Accept},
        TypedCase{"a comma separator", U',', ',', KeyAction::Accept},
        TypedCase{"the other separator", U',', '.', KeyAction::Refuse},
        TypedCase{"a point under a comma separator", U'.', ',', KeyAction::Accept},
        TypedCase{"a comma under a point separator", U',', '.', KeyAction::Refuse},
        TypedCase{"letter", U'a', '.', KeyAction::Refuse}, TypedCase{"exponent letter", U'e', '.', KeyAction::Refuse},
        TypedCase{"blank", U' ', '.', KeyAction::Refuse},
        TypedCase{"no-break space", U'\u00A0', '.', KeyAction::Refuse},
        TypedCase{"non-ASCII digit", U'\u0663', '.', KeyAction::Refuse},
        TypedCase{"Enter", U'\r', '.', KeyAction::Refuse}, TypedCase{"line feed", U'\n', '.', KeyAction::Refuse},
        TypedCase{"Backspace edits", U'\b', '.', KeyAction::Accept}, TypedCase{"Tab", U'\t', '.', KeyAction::Accept},
        TypedCase{"Delete", U'\x7F', '.', KeyAction::Accept},
        TypedCase{"paste shortcut", U'\x16', '.', KeyAction::Accept}));

// Enter is refused both as a key here and as the typed '\r' above, so it never reaches the field.
TEST(CorrectionField, KeysStepOrAreRefused)
{
    EXPECT_EQ(pressed(Key::Up), KeyAction::StepUp);
    EXPECT_EQ(pressed(Key::Down), KeyAction::StepDown);
    EXPECT_EQ(pressed(Key::Enter), KeyAction::Refuse);
}

// The field's text, the step's direction (+1 or -1), the separator in force, and the text
// steppedText is expected to write.
struct StepCase {
    const char* text;
    int direction;
    char separator;
    const char* expected;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << '"' << c.text << "\" by " << c.direction << " with '" << c.separator << "'";
}

class Step : public testing::TestWithParam<StepCase> {};

TEST_P(Step, KeepsWholeNumbersWithinBounds)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(steppedText(c.text, c.direction, c.separator), c.expected);
}

// The cases expect the whole part to step and the result to stay within -5 to 5. For example,
// "2.5" up gives 3 and down gives 1, "-2.9" up gives -1, "9" down gives 5, and "1e300" down gives
// 5. Unreadable text such as "abc" or "" steps from 0. With a '.' separator, "2,5" counts as
// unreadable and gives "1".
INSTANTIATE_TEST_SUITE_P(CorrectionField, Step,
                         testing::Values(StepCase{"0", 1, '.', "1"}, StepCase{"-3", -1, '.', "-4"},
                                         StepCase{"5", 1, '.', "5"}, StepCase{"-5", -1, '.', "-5"},
                                         StepCase{"-0.01", 1, '.', "1"}, StepCase{"-0.01", -1, '.', "-1"},
                                         StepCase{"2.5", 1, '.', "3"}, StepCase{"2.5", -1, '.', "1"},
                                         StepCase{"-2.9", 1, '.', "-1"}, StepCase{"+4", 1, '.', "5"},
                                         StepCase{"abc", 1, '.', "1"}, StepCase{"", -1, '.', "-1"},
                                         StepCase{"9", -1, '.', "5"}, StepCase{"-12", 1, '.', "-5"},
                                         StepCase{"1e300", -1, '.', "5"}, StepCase{"-1e300", 1, '.', "-5"},
                                         // the separator is the locale's
                                         StepCase{"2,5", 1, ',', "3"}, StepCase{"2,5", 1, '.', "1"},
                                         // "." is a decimal mark under every separator.
                                         StepCase{"2.5", 1, ',', "3"}));

// The text left in a field, and the text boundedText is expected to leave there.
struct BoundCase {
    const char* text;
    const char* expected;
};

void PrintTo(const BoundCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class Bound : public testing::TestWithParam<BoundCase> {};

TEST_P(Bound, PullsWholeNumbersToTheNearerBound)
{
    EXPECT_EQ(boundedText(GetParam().text), GetParam().expected);
}

// Only whole numbers beyond 5 are pulled to 5 or -5, with their sign and however many digits.
// Texts already in range, such as "+5" with its plus, and fractions, exponents, a leading blank,
// "" and a lone "-" are all left as typed.
INSTANTIATE_TEST_SUITE_P(CorrectionField, Bound,
                         testing::Values(BoundCase{"7", "5"}, BoundCase{"-9", "-5"}, BoundCase{"+12", "5"},
                                         BoundCase{"-123456789012345678901234567890", "-5"}, BoundCase{"-3", "-3"},
                                         BoundCase{"+5", "+5"}, BoundCase{"0.5", "0.5"}, BoundCase{"7.5", "7.5"},
                                         BoundCase{"7,5", "7,5"}, BoundCase{"1e1", "1e1"}, BoundCase{" 7", " 7"},
                                         BoundCase{"", ""}, BoundCase{"-", "-"}));

}  // namespace
}  // namespace kld2kml::form::correction_field
