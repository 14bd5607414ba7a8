// The console toolkit: console set-up and colours, decimal text, and directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/system_error.h"

// Sizes the console to `columns` by `lines` and sets its window title.
void biaoti(std::int32_t columns, std::int32_t lines, std::string title);
// Text written from now on has this console attribute (low 16 bits used).
void de(std::int32_t attribute);
// Waits `milliseconds`, then clears the screen.
void cd(std::int32_t milliseconds);
// Decimal digits of `number`, with a leading '-' when it is negative.
std::string in_str(std::int64_t number);

// Ctrl-C handling for long work: after catch_interrupts(), an interrupt (Ctrl-C; on POSIX
// systems SIGINT, SIGTERM, which batch schedulers send at a job's time limit, and SIGHUP, a
// closed terminal or ssh session; on Windows also the console window closed) only sets the
// flag that interrupted() reads, for good; end_interrupted() restores the terminal and ends the
// process by the signal that came (status 130, 143 or 129 in a POSIX shell). A signal that the
// process was started with ignored (a background job of a non-interactive shell, nohup) stays
// ignored. interrupt_signal() says which came (SIGINT for Windows' events), 0 before one.
void catch_interrupts();
bool interrupted();
int interrupt_signal();
[[noreturn]] void end_interrupted();
// Columns that `text`, in the program's encoding, takes on the screen: a wide (East Asian)
// character two, a combining mark or control none; on Windows its bytes (GBK: a wide character
// is two bytes).
std::size_t text_columns(std::string_view text);
// Whether standard output is a terminal (a console on Windows), where a full-screen program
// can draw and be clicked; whether standard error is one, where a progress line makes sense.
bool out_is_terminal();
bool err_is_terminal();

// Makes sure `directory` exists, creating missing parents. Costs one system call when the
// directory is new and its parent exists. A path that exists but is no directory fails.
SystemError ensure_dir(std::string_view directory);
// Ensures `directory` and returns it joined to `file_name` with one backslash. No file is
// touched. When `error` is given it receives the outcome of ensuring the directory.
std::string wjcc(std::string directory, std::string file_name, SystemError* error = nullptr);

// Palettes. djde1/pzde1 give the attribute of a palette index (7 outside the palette);
// djde2/pzde2 make it the current attribute, exactly as de() would.
std::int32_t djde1(std::int32_t index);
void djde2(std::int32_t index);
std::int32_t pzde1(std::int32_t index);
void pzde2(std::int32_t index);

// Whether the key or mouse button with this Windows virtual-key code is down now (1 is the
// left button), or went down since the last time it was asked for: a press released before
// anyone looked counts once. ax and axj are the same operation.
bool axj(std::int64_t virtual_key);
bool ax(std::int64_t virtual_key);

// A window of the system (an HWND on Windows); terminals have none.
using WindowHandle = void*;
// The console's own window, or null when there is none (always null in a terminal).
WindowHandle console_window();

// Fixes the console window's frame: no sizing border, no minimise or maximise box.
void ggb();
// Puts `window` on top of the other windows (or takes it off); false when it is no window or
// the system refused.
bool SetWindowTopMost(WindowHandle window, bool topmost, bool no_activate);

// (row, column), (rows, columns) or (first column, last column).
using Pair = std::pair<std::int64_t, std::int64_t>;
// The mouse pointer: in pixels of the screen or of the foreground window's client area,
// counted from 1, or as the 1-based console cell. (0, 0) when it can't be told.
Pair wz(bool to_client, bool in_cells);
// The foreground window's client area in cells of 8 x 16 pixels; (0, 0) when unknown.
Pair GetActiveWindowSize();

// Quick-edit off: the mouse is the program's (in a terminal: raw input and mouse reports).
void ycbj();
// Hides the text cursor.
void ycgb();
// Moves the cursor to a 1-based cell; a cell off the screen leaves it where it is.
void ydgb(std::int64_t row, std::int64_t column);
// Centring about the centre column (half the width of the foreground window, in cells):
// move to the centred start of `text` and write it; only move; move for a width; or give
// the centred span without moving.
void ydgb_zj_sc(std::int32_t row, std::string text);
void ydgb_zj(std::int32_t row, std::string text);
void ydgb_zj(std::int32_t row, std::int32_t width);
Pair ydgb_zj_hl(std::string text);

// Clickable labels: draw `text` in attribute `a` (highlighted in a x 16 while the pointer
// is over the hot range of its row) and say whether the left button is down over it, or was
// pressed there since a label last took a press (a quick click counts once). The attribute
// is 15 afterwards. pdbj draws at (row, column) with the hot range from..to;
// pddj_zj centres the label; pddj_zj_kh centres it between prefix "[" and "]" suffix;
// pddj_kh draws that framed form from `column`.
bool pdbj(std::int32_t row, std::int32_t column, std::int32_t from, std::int32_t to, std::int32_t a,
          std::string text);
bool pddj_zj(std::int32_t row, std::int32_t a, std::string text);
bool pddj_zj_kh(std::int32_t row, std::int32_t a, std::string text, std::string prefix,
                std::string suffix);
bool pddj_kh(std::int32_t row, std::int32_t column, std::int32_t a, std::string text,
             std::string prefix, std::string suffix);

// Undoes the toolkit's changes to the terminal or console now (cursor, input mode, mouse
// reporting, colours, title, size), as happens anyway when the program ends.
void restore_console();
