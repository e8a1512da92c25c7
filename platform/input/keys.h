// The game's key numbers (Windows virtual-key codes, engine.h) for the keys and mouse
// buttons each platform names its own way. The physical key counts, so the key right of 0
// is '-' on every layout, on every build.
#pragma once

#include <string_view>

namespace input {

// An SDL scancode. SDL numbers keys as the USB keyboard usage table does (A = 4, Return =
// 40, ...), which is all this mapping relies on. 0 for keys the game has no number for.
int keyFromScancode(int scancode);
// An SDL mouse button number (1 left, 2 middle, 3 right); 0 for others.
int keyFromSdlButton(int button);

// A DOM KeyboardEvent.code such as "KeyA", "Digit1", "Enter" or "Equal"; 0 for keys the
// game has no number for.
int keyFromCode(std::string_view code);
// A DOM MouseEvent.button (0 left, 1 middle, 2 right); 0 for others.
int keyFromDomButton(int button);

}  // namespace input
