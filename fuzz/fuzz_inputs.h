#pragma once

#include <cstddef>
#include <cstdint>

namespace almacenario::fuzz {

// Each reads one input from anywhere and aborts when a property of the code under test fails.
int money_input(const std::uint8_t* data, std::size_t size);
int scan_payload_input(const std::uint8_t* data, std::size_t size);
int spreadsheet_input(const std::uint8_t* data, std::size_t size);
int transfer_package_input(const std::uint8_t* data, std::size_t size);

}  // namespace almacenario::fuzz
