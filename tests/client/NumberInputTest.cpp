/*
 * Checks how a JSON block becomes a NumberInput, or nothing when its fields don't form a usable
 * range. A parameterised test parses each row's text, calls NumberInput::read and compares the
 * four resulting numbers. A separate test covers infinity, which JSON text can't express.
 */
#include "client/conversation/NumberInput.h"
#include "tests/client/JsonFixture.h"

#include <gmock/gmock.h>
#include <limits>

namespace {

struct NumberCase
{
    // JSON text of the block, also printed on failure to identify the row.
    const char* block;
    // Empty when the block must be refused.
    std::optional<std::array<double, 4>> input; // value, step, lower, upper
};

// Stands for an absent lower bound. It is lowest() because min() of a double is the smallest
// positive normal value, which would shut out negative numbers.
constexpr double lowest = std::numeric_limits<double>::lowest();
constexpr double highest = std::numeric_limits<double>::max();

class NumberInputReading : public testing::TestWithParam<NumberCase>
{};

TEST_P(NumberInputReading, BuildsOnlyUsableNumbers)
{
    const auto input = NumberInput::read(jsonRecord(GetParam().block));
    // Stops on a mismatch, so the code below dereferences both optionals only when both hold a
    // value.
    ASSERT_EQ(input.has_value(), GetParam().input.has_value()) << GetParam().block;
    if (!input)
        return;
    const auto& [value, step, lower, upper] = *GetParam().input;
    EXPECT_EQ(input->value(), value);
    EXPECT_EQ(input->step(), step);
    EXPECT_EQ(input->lower(), lower);
    EXPECT_EQ(input->upper(), upper);
}

// Bounds are inclusive, so 10 within 0 to 10 passes and 11 or -1 is refused, yet a range from 10
// to 10 is refused as empty. A slider needs its max, while a number with the same fields gets the
// highest double. An absent step becomes 1, but a step that is zero, negative or a string refuses
// the whole block.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberInputReading,
    testing::Values(
        NumberCase{R"({"kind":"slider","value":5,"min":0,"max":10,"step":0.5})",
                   std::array{5.0, 0.5, 0.0, 10.0}},
        NumberCase{R"({"kind":"slider","value":5,"min":0})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"min":0})", std::array{5.0, 1.0, 0.0, highest}},
        NumberCase{R"({"kind":"stepper","value":-3})", std::array{-3.0, 1.0, lowest, highest}},
        NumberCase{R"({"kind":"number","value":10,"min":0,"max":10})",
                   std::array{10.0, 1.0, 0.0, 10.0}},
        NumberCase{R"({"kind":"number","value":11,"min":0,"max":10})", std::nullopt},
        NumberCase{R"({"kind":"number","value":-1,"min":0,"max":10})", std::nullopt},
        NumberCase{R"({"kind":"number","value":10,"min":10,"max":10})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"min":10,"max":0})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"step":0})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"step":-1})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"step":"2"})", std::nullopt},
        NumberCase{R"({"kind":"number","value":"5"})", std::nullopt},
        NumberCase{R"({"kind":"number","value":true})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"max":null})", std::nullopt},
        NumberCase{R"({"kind":"number","value":5,"min":[0]})", std::nullopt},
        NumberCase{R"({"kind":"number","min":0,"max":10})", std::nullopt}));

TEST(NumberInputReading, RefusesNumbersThatAreNotFinite)
{
    // The object is built directly because a JSON parser has no literal for infinity.
    const Record block(
        QJsonObject{{QStringLiteral("value"), 1.0},
                    {QStringLiteral("max"), std::numeric_limits<double>::infinity()}});
    EXPECT_FALSE(NumberInput::read(block));
}

} // namespace
