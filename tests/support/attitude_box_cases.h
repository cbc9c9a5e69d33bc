#pragma once
// The attitude page's green/red rule over its six boxes, as cases: the rule
// itself is tested against them, and each window paints them.
#include <array>
#include <string>

#include "core/dialog/attitude_boxes.h"

namespace gimbal::testing {

struct AttitudeBoxCase {
    std::array<const char*, 3> acc;   // X, Y, Z
    std::array<const char*, 3> gyro;  // X, Y, Z
    std::array<BoxColour, 3> acc_colour;
    std::array<BoxColour, 3> gyro_colour;

    std::string Name() const {
        return std::string("acc ") + acc[0] + "," + acc[1] + "," + acc[2] + " gyro " + gyro[0] +
               "," + gyro[1] + "," + gyro[2];
    }
};

inline constexpr BoxColour kG = BoxColour::green;
inline constexpr BoxColour kR = BoxColour::red;

// clang-format off
inline const AttitudeBoxCase kAttitudeBoxCases[] = {
    {{"0", "0", "1000"},     {"6", "-6", ""},  {kG, kG, kG}, {kG, kG, kG}},
    {{"0", "0", "1000"},     {"6", "-6", "0"}, {kG, kG, kG}, {kG, kG, kG}},
    {{"0", "0", "1003"},     {"7", "-7", "0"}, {kG, kG, kR}, {kR, kR, kG}},
    {{"0", "0", "1003"},     {"7", "-7", ""},  {kG, kG, kR}, {kR, kR, kG}},
    {{"0", "0", "997"},      {"", "", ""},     {kG, kG, kR}, {kG, kG, kG}},
    {{"0", "0", "998"},      {"", "", ""},     {kG, kG, kG}, {kG, kG, kG}},
    {{"0", "0", "1000"},     {"-6", "", ""},   {kG, kG, kG}, {kG, kG, kG}},
    {{"-1002", "0", "0"},    {"", "", ""},     {kG, kG, kG}, {kG, kG, kG}},
    {{"-1000", "5", "-200"}, {"", "", ""},     {kG, kG, kG}, {kG, kG, kG}},
    {{"201", "0", "1000"},   {"", "", ""},     {kR, kG, kG}, {kG, kG, kG}},
    // No box strictly the largest: every axis is held to the 200 limit.
    {{"600", "600", "500"},  {"", "", ""},     {kR, kR, kR}, {kG, kG, kG}},
    {{"1000", "1000", "0"},  {"", "", ""},     {kR, kR, kG}, {kG, kG, kG}},
    // Three equal magnitudes are red whatever the other rules say.
    {{"", "", ""},           {"", "", ""},     {kR, kR, kR}, {kG, kG, kG}},
    {{"0", "0", "0"},        {"", "", ""},     {kR, kR, kR}, {kG, kG, kG}},
    {{"1000", "1000", "1000"}, {"", "", ""},   {kR, kR, kR}, {kG, kG, kG}},
    {{"5", "-5", "5"},       {"", "", ""},     {kR, kR, kR}, {kG, kG, kG}},
    // Typing 1000 into Z one keystroke at a time.
    {{"0", "0", "1"},        {"", "", ""},     {kG, kG, kR}, {kG, kG, kG}},
    {{"0", "0", "10"},       {"", "", ""},     {kG, kG, kR}, {kG, kG, kG}},
    {{"0", "0", "100"},      {"", "", ""},     {kG, kG, kR}, {kG, kG, kG}},
    // Text that does not read as a number reads 0.
    {{"0", "x", "1000"},     {"5abc", "-", "-2147483648"}, {kG, kG, kG}, {kG, kG, kR}},
};
// clang-format on

}  // namespace gimbal::testing
