#pragma once

#include <QString>
#include <utility>
#include <variant>
#include <vector>

namespace almacenario {

// A cell read from a spreadsheet file: text, number or boolean as the file stores it.
using SpreadsheetValue = std::variant<QString, double, bool>;

struct SpreadsheetRow {
    int number = 0;                                         // 1-based row of the sheet
    std::vector<std::pair<int, SpreadsheetValue>> cells{};  // 0-based column and value, left to right
};

// Limits of what a spreadsheet reader accepts before it gives up with a ValidationError.
inline constexpr int MAX_SPREADSHEET_ROWS = 1048576;
inline constexpr int MAX_SPREADSHEET_COLUMNS = 16384;

}  // namespace almacenario
