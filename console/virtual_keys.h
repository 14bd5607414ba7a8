// Windows virtual-key codes: the toolkit's names for keys and mouse buttons on every system
// (a terminal's input is translated into them).
#pragma once

namespace vk {

inline constexpr int lbutton = 0x01, rbutton = 0x02, mbutton = 0x04, xbutton1 = 0x05,
                     xbutton2 = 0x06, back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D,
                     shift = 0x10, control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14,
                     escape = 0x1B, space = 0x20, prior = 0x21, next = 0x22, end = 0x23,
                     home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28,
                     snapshot = 0x2C, insert = 0x2D, del = 0x2E, lwin = 0x5B, rwin = 0x5C,
                     apps = 0x5D, numpad0 = 0x60, f1 = 0x70, numlock = 0x90, scroll = 0x91,
                     lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4,
                     rmenu = 0xA5, oem_1 = 0xBA, oem_plus = 0xBB, oem_comma = 0xBC,
                     oem_minus = 0xBD, oem_period = 0xBE, oem_2 = 0xBF, oem_3 = 0xC0, oem_4 = 0xDB,
                     oem_5 = 0xDC, oem_6 = 0xDD, oem_7 = 0xDE;

// Codes run from 1 to 255.
inline constexpr int count = 256;

}  // namespace vk
