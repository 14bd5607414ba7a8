#include "input_state.h"

#include <utility>

namespace term {

namespace {

bool in_range(int virtual_key) { return virtual_key > 0 && virtual_key < vk::count; }

constexpr int buttons[] = {vk::lbutton, vk::rbutton, vk::mbutton, vk::xbutton1, vk::xbutton2};

}  // namespace

void InputState::set(int virtual_key, bool held, std::int64_t now_ms, bool exact) {
  if (!in_range(virtual_key)) return;
  const auto k = static_cast<std::size_t>(virtual_key);
  if (exact) {
    held_[k] = held;
    if (!held) timed_[k] = false;
  } else {
    timed_[k] = true;
    pressed_at_[k] = now_ms;
  }
}

void InputState::release_buttons(std::int64_t now_ms) {
  for (int b : buttons) set(b, false, now_ms, true);
}

void InputState::press(int virtual_key) {
  if (in_range(virtual_key)) pressed_[static_cast<std::size_t>(virtual_key)] = true;
}

void InputState::apply(const InputEvent& event, std::int64_t now_ms) {
  if (const auto* m = std::get_if<MouseEvent>(&event)) {
    pointer_ = std::pair<int, int>{m->row, m->column};
    switch (m->action) {
      case MouseEvent::Action::press:
        set(m->virtual_key, true, now_ms, true);
        press(m->virtual_key);
        break;
      case MouseEvent::Action::release:
        // A release that names no button: all of them.
        if (m->virtual_key == 0)
          release_buttons(now_ms);
        else
          set(m->virtual_key, false, now_ms, true);
        break;
      case MouseEvent::Action::motion:
        // Motion names the button held; motion with none means every button is up.
        if (m->virtual_key != 0)
          set(m->virtual_key, true, now_ms, true);
        else
          release_buttons(now_ms);
        break;
      case MouseEvent::Action::other:
        break;
    }
  } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
    const bool exact = k->exact || exact_keys_;
    const bool held = k->action != KeyEvent::Action::release;
    set(k->virtual_key, held, now_ms, exact);
    if (k->action == KeyEvent::Action::press) press(k->virtual_key);
    if (!exact) {  // a legacy key says which modifiers were held with it
      const auto modifier = [&](unsigned bit, int virtual_key) {
        if ((k->modifiers & bit) == 0) return;
        set(virtual_key, true, now_ms, false);
        press(virtual_key);
      };
      modifier(mod_shift, vk::shift);
      modifier(mod_alt, vk::menu);
      modifier(mod_ctrl, vk::control);
    }
  } else if (const auto* f = std::get_if<FocusEvent>(&event)) {
    // Releases made in another window never reach us; presses nobody looked at were made
    // before the user left, and are over.
    if (!f->in) {
      held_.fill(false);
      timed_.fill(false);
      pressed_.fill(false);
    }
  } else if (const auto* flags = std::get_if<KeyboardFlags>(&event)) {
    exact_keys_ = (flags->flags & 2) != 0;
  }
}

bool InputState::down(int virtual_key, std::int64_t now_ms) const {
  if (!in_range(virtual_key)) return false;
  const auto k = static_cast<std::size_t>(virtual_key);
  const bool timed =
      timed_[k] && now_ms >= pressed_at_[k] && now_ms - pressed_at_[k] < legacy_hold_ms;
  if (held_[k] || timed) return true;
  // The generic modifier keys are down while either of their left and right keys is.
  switch (virtual_key) {
    case vk::shift:
      return down(vk::lshift, now_ms) || down(vk::rshift, now_ms);
    case vk::control:
      return down(vk::lcontrol, now_ms) || down(vk::rcontrol, now_ms);
    case vk::menu:
      return down(vk::lmenu, now_ms) || down(vk::rmenu, now_ms);
    default:
      return false;
  }
}

bool InputState::take_press(int virtual_key) {
  if (!in_range(virtual_key)) return false;
  bool pressed = std::exchange(pressed_[static_cast<std::size_t>(virtual_key)], false);
  // A generic modifier key went down when either of its left and right keys did.
  const auto either = [&](int left, int right) {
    const bool l = take_press(left), r = take_press(right);  // both forgotten
    pressed = pressed || l || r;
  };
  switch (virtual_key) {
    case vk::shift:
      either(vk::lshift, vk::rshift);
      break;
    case vk::control:
      either(vk::lcontrol, vk::rcontrol);
      break;
    case vk::menu:
      either(vk::lmenu, vk::rmenu);
      break;
    default:
      break;
  }
  return pressed;
}

}  // namespace term
