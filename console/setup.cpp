#include "console/console.h"
#include "console_platform.h"
#include "labels.h"

void biaoti(std::int32_t columns, std::int32_t lines, std::string title) {
  platform::set_console_size(columns, lines);
  platform::set_title(title);
}

void de(std::int32_t attribute) {
  // Only the low 16 bits pass: 0x1001F arrives as 0x001F.
  platform::set_text_attribute(static_cast<std::uint16_t>(attribute & 0xFFFF));
}

void cd(std::int32_t milliseconds) {
  // Negative waits become zero; as a Windows DWORD, -1 would be INFINITE and never return.
  platform::sleep_ms(milliseconds < 0 ? 0 : milliseconds);
  platform::clear_screen();
}

void catch_interrupts() { platform::catch_interrupts(); }
bool interrupted() { return platform::interrupted(); }
int interrupt_signal() { return platform::interrupt_signal(); }
void end_interrupted() { platform::end_interrupted(); }
bool out_is_terminal() { return platform::out_is_terminal(); }
bool err_is_terminal() { return platform::err_is_terminal(); }
void restore_console() {
  platform::restore_console();
  labels::forget_pointer();
}
