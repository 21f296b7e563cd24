#pragma once

namespace almacenario {

// True when QT_QPA_PLATFORM, trimmed and in lower case, is "offscreen": nobody can see or answer a
// window, so nothing may wait for an answer.
bool headless_platform();

}  // namespace almacenario
