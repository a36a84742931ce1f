/*
 * Drives the test display over one XCB connection: it fakes keys and pointer moves through XTEST,
 * reads focus, the active window and the stacking order from the server or from a window manager's
 * root properties, and sends the client messages a window manager, a pager or a drag source would
 * send. The constructor connects and loads the keyboard map once; most other methods use conn_ and
 * screen_ unchecked, so they need that connection to have succeeded. A hidden 1x1 window, made on
 * first use, serves as drag source and frame-extents probe. Pings count up in lastPing_, and their
 * answers are gathered into returnedPing_ by polling events.
 */
#include "x_display.h"

#include <cctype>

#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace pg::realwin {

namespace {

// Keysyms of the keys a chord may name; one printable character stands for
// itself (Latin-1 keysyms equal their code points).
struct SNamedKey {
  const char* name;
  uint32_t keysym;
};
// Searched in order by keysymOf; "return" and "enter" give one keysym, so either name presses the
// same key.
constexpr SNamedKey kNamedKeys[] = {
    {"ctrl", 0xffe3},   {"shift", 0xffe1}, {"alt", 0xffe9},       {"return", 0xff0d}, {"enter", 0xff0d},
    {"escape", 0xff1b}, {"tab", 0xff09},   {"backspace", 0xff08}, {"delete", 0xffff}, {"space", 0x20},
    {"f4", 0xffc1},     {"left", 0xff51},  {"up", 0xff52},        {"right", 0xff53},  {"down", 0xff54},
    {"kp_enter", 0xff8d},
};

// Tries the table first, then a single character, then "f" with a number; for example "f10" passes
// the size and digit test, stoi gives 10, and the result is 0xffbd + 10 = 0xffc7. Any other name
// throws.
uint32_t keysymOf(const std::string& name) {
  for (const SNamedKey& k : kNamedKeys)
    if (name == k.name) return k.keysym;
  // The character's byte is its keysym, so "A" gives 0x41, which keyFor later finds in some key's
  // shifted column.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  // The function keys by number: "f1" .. "f12".
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1])) != 0) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 12) return 0xffbdu + static_cast<uint32_t>(n);
  }
  throw std::invalid_argument("no key named " + name);
}

// Marks the suite's pings ("PGMP").
constexpr uint32_t kPingWord = 0x50474D50;

// XCB replies and events are malloc'd and the caller must free them, so Reply owns each one and
// frees it with free.
template <typename T>
struct SFree {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, SFree<T>>;

}  // namespace

// xcb_connect with no name reads the DISPLAY environment variable and reports the default screen's
// index. On failure conn_ stays null and no key map is loaded.
CXDisplay::CXDisplay() {
  int screen = 0;
  conn_ = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(conn_) != 0) {
    xcb_disconnect(conn_);
    conn_ = nullptr;
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  // Walks to the reported screen, bounded by the iterator's remaining count.
  for (int i = 0; i < screen && it.rem > 0; ++i) xcb_screen_next(&it);
  screen_ = it.data;
  loadKeyMap();
}

CXDisplay::~CXDisplay() {
  if (conn_ == nullptr) return;
  if (own_ != 0) xcb_destroy_window(conn_, own_);
  xcb_disconnect(conn_);
}

// keysyms_ becomes a flat table of perCode_ keysyms per keycode, starting at minCode_; with
// keycodes 8 to 255 that is 248 rows. If the reply fails the table stays empty and keyFor throws
// for every key.
void CXDisplay::loadKeyMap() {
  const xcb_setup_t* setup = xcb_get_setup(conn_);
  minCode_ = setup->min_keycode;
  const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  Reply<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, minCode_, count), nullptr));
  if (!map) return;
  perCode_ = map->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
}

// Searches every keycode's unshifted column before any shifted one, so a keysym found in column 0
// never asks for Shift; the first matching keycode wins.
CXDisplay::SKey CXDisplay::keyFor(uint32_t keysym) {
  // The plain column first, then the shifted one.
  for (int column = 0; column < 2 && column < perCode_; ++column)
    for (size_t code = 0; code * size_t(perCode_) < keysyms_.size(); ++code)
      if (keysyms_[code * size_t(perCode_) + size_t(column)] == keysym)
        return SKey{static_cast<uint8_t>(minCode_ + code), column == 1};
  std::ostringstream s;
  s << "no key for keysym 0x" << std::hex << keysym;
  throw std::invalid_argument(s.str());
}

// Only motion gets the root window, which makes x and y absolute root coordinates; the other
// events ignore them and take effect at once.
void CXDisplay::fake(uint8_t type, uint8_t detail, int x, int y) {
  const bool motion = type == XCB_MOTION_NOTIFY;
  xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME, motion ? screen_->root : XCB_NONE,
                      static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
}

// Every part is resolved before any key goes down, so an unknown name throws with no key held.
// "ctrl+a" presses Ctrl then A and releases them in reverse; Shift is added around the chord only
// when its last key sits in a shifted column.
void CXDisplay::key(const std::string& chord) {
  std::vector<SKey> keys;
  std::stringstream parts(chord);
  for (std::string part; std::getline(parts, part, '+');) keys.push_back(keyFor(keysymOf(part)));
  if (keys.empty()) return;
  const SKey shift = keyFor(0xffe1);
  const bool addShift = keys.back().shift;
  if (addShift) fake(XCB_KEY_PRESS, shift.code);
  for (const SKey& k : keys) fake(XCB_KEY_PRESS, k.code);
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) fake(XCB_KEY_RELEASE, it->code);
  if (addShift) fake(XCB_KEY_RELEASE, shift.code);
  // The round trip makes the server handle the whole chord before the call returns.
  sync();
}

// Each character is its own chord, pressed and released before the next.
void CXDisplay::type(const std::string& text) {
  for (char c : text) key(c == ' ' ? std::string("space") : std::string(1, c));
}

void CXDisplay::moveTo(int x, int y) {
  fake(XCB_MOTION_NOTIFY, 0, x, y);
  sync();
}

void CXDisplay::press(int button) {
  fake(XCB_BUTTON_PRESS, static_cast<uint8_t>(button));
  sync();
}

void CXDisplay::release(int button) {
  fake(XCB_BUTTON_RELEASE, static_cast<uint8_t>(button));
  sync();
}

// Press and release follow with no pause, at the spot moveTo left the pointer.
void CXDisplay::click(int x, int y, int button) {
  moveTo(x, y);
  press(button);
  release(button);
}

// Integer steps from the start; from x 0 to 100 in 3 steps gives 33, 66 and 100, so the last step
// lands exactly on the end point. With zero steps the button goes down and up at the start.
void CXDisplay::drag(int fromX, int fromY, int toX, int toY, int steps) {
  moveTo(fromX, fromY);
  press();
  for (int i = 1; i <= steps; ++i) moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  release();
}

// It proves only that the server has handled the requests, not that a client has read the
// resulting events; ping covers that.
void CXDisplay::sync() {
  // A round trip: the reply comes once everything before it was handled.
  Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

int CXDisplay::screenWidth() const { return screen_ != nullptr ? screen_->width_in_pixels : 0; }
int CXDisplay::screenHeight() const { return screen_ != nullptr ? screen_->height_in_pixels : 0; }

// Creates the atom when it does not exist yet; gives XCB_ATOM_NONE only when the reply fails.
uint32_t CXDisplay::atom(const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::char_traits<char>::length(name)), name), nullptr));
  return r ? r->atom : uint32_t(XCB_ATOM_NONE);
}

// Asks for up to 4096 32-bit values of type WINDOW; a missing atom, a missing property or one of
// another type gives an empty list. The length comes in bytes, hence the division by 4.
std::vector<uint32_t> CXDisplay::windowList(uint32_t window, uint32_t property) {
  std::vector<uint32_t> out;
  if (property == XCB_ATOM_NONE) return out;
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr));
  if (!r || r->format != 32) return out;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
  out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
  return out;
}

// Only checks that the root names a supporting window, not that this window still exists.
bool CXDisplay::windowManagerRuns() {
  const std::vector<uint32_t> check = windowList(screen_->root, atom("_NET_SUPPORTING_WM_CHECK"));
  return !check.empty() && check[0] != XCB_NONE;
}

uint32_t CXDisplay::focusWindow() {
  Reply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  return r ? r->focus : 0;
}

uint32_t CXDisplay::activeWindow() {
  if (!windowManagerRuns()) return 0;
  const std::vector<uint32_t> active = windowList(screen_->root, atom("_NET_ACTIVE_WINDOW"));
  return active.empty() ? 0 : active[0];
}

// With a window manager, its list of managed clients, bottom to top; without one, the root's
// mapped children, which the server also lists bottom to top.
std::vector<uint32_t> CXDisplay::stackingOrder() {
  if (windowManagerRuns()) return windowList(screen_->root, atom("_NET_CLIENT_LIST_STACKING"));
  std::vector<uint32_t> shown;
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, screen_->root), nullptr));
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, children[i]), nullptr));
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) shown.push_back(children[i]);
  }
  return shown;
}

// Never mapped; it lives until the destructor destroys it.
uint32_t CXDisplay::ownWindow() {
  if (own_ == 0) {
    own_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, own_, screen_->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, 0, nullptr);
  }
  return own_;
}

// The first data word names our window as the source; with no event mask the message goes only to
// the client owning target.
void CXDisplay::sendXdnd(uint32_t target, const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = target;
  m.type = atom(type);
  m.data.data32[0] = ownWindow();
  m.data.data32[1] = d1;
  m.data.data32[2] = d2;
  m.data.data32[3] = d3;
  m.data.data32[4] = d4;
  xcb_send_event(conn_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(conn_);
}

// Enter, then Position with the root point packed as x << 16 | y (300, 200 gives 0x012C00C8); the
// first Status decides: accepted sends Drop and waits for Finished, refused sends Leave. Selection
// requests met meanwhile get uriList. Running out of time sends Leave unless Drop went out.
CXDisplay::EDrop CXDisplay::dropFiles(uint32_t target, int x, int y, const std::string& uriList, int boundMs) {
  constexpr uint32_t kVersion = 5;
  const uint32_t uriType = atom("text/uri-list");
  const uint32_t selection = atom("XdndSelection");
  const uint32_t source = ownWindow();
  // Events of this connection from before belong to no drop.
  while (Reply<xcb_generic_event_t>(xcb_poll_for_event(conn_))) {
  }
  // Owning XdndSelection makes the target's requests for the file list come to this connection.
  xcb_set_selection_owner(conn_, source, selection, XCB_CURRENT_TIME);
  sendXdnd(target, "XdndEnter", kVersion << 24, uriType, 0, 0);
  sendXdnd(target, "XdndPosition", 0, (uint32_t(x) << 16) | uint32_t(y & 0xffff), XCB_CURRENT_TIME,
           atom("XdndActionCopy"));
  const uint32_t status = atom("XdndStatus"), finished = atom("XdndFinished");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  std::optional<bool> accepted;
  bool dropped = false;
  // The target's answers come as events; the list goes over when it asks.
  while (std::chrono::steady_clock::now() < deadline) {
    Reply<xcb_generic_event_t> e(xcb_poll_for_event(conn_));
    if (!e) {
      if (xcb_connection_has_error(conn_) != 0) return EDrop::NoAnswer;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // The top bit only marks an event sent by SendEvent, so it is masked off before the type test.
    const uint8_t kind = e->response_type & 0x7f;
    if (kind == XCB_CLIENT_MESSAGE) {
      const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
      if (m->data.data32[0] != target) continue;
      // Later Status messages are ignored once the answer is known.
      if (m->type == status && !accepted) {
        accepted = (m->data.data32[1] & 1) != 0;
        if (*accepted) {
          sendXdnd(target, "XdndDrop", 0, XCB_CURRENT_TIME, 0, 0);
          dropped = true;
        } else {
          sendXdnd(target, "XdndLeave", 0, 0, 0, 0);
          return EDrop::Refused;
        }
      } else if (m->type == finished && dropped) {
        return EDrop::Accepted;
      }
    } else if (kind == XCB_SELECTION_REQUEST) {
      const auto* r = reinterpret_cast<const xcb_selection_request_event_t*>(e.get());
      xcb_selection_notify_event_t answer{};
      answer.response_type = XCB_SELECTION_NOTIFY;
      answer.time = r->time;
      answer.requestor = r->requestor;
      answer.selection = r->selection;
      answer.target = r->target;
      answer.property = XCB_ATOM_NONE;
      if (r->selection == selection && r->target == uriType) {
        // A requestor naming no property gets the data in the property named by the target.
        const uint32_t property = r->property != XCB_ATOM_NONE ? r->property : r->target;
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r->requestor, property, uriType, 8,
                            uint32_t(uriList.size()), uriList.data());
        answer.property = property;
      }
      xcb_send_event(conn_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&answer));
      xcb_flush(conn_);
    }
  }
  if (!dropped) sendXdnd(target, "XdndLeave", 0, 0, 0, 0);
  return EDrop::NoAnswer;
}

namespace {

// Sent to the root with the substructure masks, where a window manager listening for redirects
// receives it; with none running it has no effect.
void sendToRoot(xcb_connection_t* conn, xcb_window_t root, xcb_window_t window, uint32_t type, uint32_t d0,
                uint32_t d1) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = window;
  m.type = type;
  m.data.data32[0] = d0;
  m.data.data32[1] = d1;
  xcb_send_event(conn, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&m));
  xcb_flush(conn);
}

}  // namespace

void CXDisplay::iconify(uint32_t window) {
  constexpr uint32_t kIconicState = 3;
  sendToRoot(conn_, screen_->root, window, atom("WM_CHANGE_STATE"), kIconicState, 0);
}

void CXDisplay::activateFromTaskBar(uint32_t window) {
  constexpr uint32_t kFromPager = 2;
  sendToRoot(conn_, screen_->root, window, atom("_NET_ACTIVE_WINDOW"), kFromPager, XCB_CURRENT_TIME);
}

// Goes straight to the window, as a window manager does when its close box is clicked; only a
// window taking part in WM_DELETE_WINDOW reacts.
void CXDisplay::closeFromTitleBar(uint32_t window) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = window;
  m.type = atom("WM_PROTOCOLS");
  m.data.data32[0] = atom("WM_DELETE_WINDOW");
  m.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(conn_);
}

// The window is made once, white and 160x120 at the screen's corner, and mapped on each call;
// focus is set directly too, so it takes the keys with or without a window manager.
void CXDisplay::showOtherProgram() {
  if (other_ == 0) {
    other_ = xcb_generate_id(conn_);
    const uint32_t values[] = {screen_->white_pixel};
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, other_, screen_->root, 0, 0, 160, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_BACK_PIXEL, values);
  }
  xcb_map_window(conn_, other_);
  sync();
  if (windowManagerRuns()) activateFromTaskBar(other_);
  xcb_set_input_focus(conn_, XCB_INPUT_FOCUS_POINTER_ROOT, other_, XCB_CURRENT_TIME);
  sync();
}

// The window stays created for the next showOtherProgram.
void CXDisplay::hideOtherProgram() {
  if (other_ == 0) return;
  xcb_unmap_window(conn_, other_);
  sync();
}

// Deleting the old extents first means windowManagerAnswered sees only an answer to this request;
// call that afterwards, repeatedly, until it says yes.
bool CXDisplay::askWindowManager() {
  if (!windowManagerRuns()) return false;
  const uint32_t probe = ownWindow();
  const uint32_t extents = atom("_NET_FRAME_EXTENTS");
  xcb_delete_property(conn_, probe, extents);
  xcb_client_message_event_t ask{};
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = probe;
  ask.type = atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(conn_, 0, screen_->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ask));
  sync();
  return true;
}

bool CXDisplay::windowManagerAnswered() {
  if (own_ == 0) return false;
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, own_, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr));
  return r && r->format == 32 && xcb_get_property_value_length(r.get()) > 0;
}

// Marks only grow, so pingReturned can compare with >=; the first call also selects structure
// events on the root.
uint32_t CXDisplay::ping(uint32_t window) {
  if (!watchingRoot_) {
    // The answer goes to the root window, to the clients that watch its
    // structure (and to the window manager).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    watchingRoot_ = true;
  }
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = window;
  m.type = atom("WM_PROTOCOLS");
  m.data.data32[0] = atom("_NET_WM_PING");
  // The mark rides where a window manager puts its time, and a word of our
  // own tells our pings from a window manager's.
  m.data.data32[1] = ++lastPing_;
  m.data.data32[2] = window;
  m.data.data32[3] = kPingWord;
  xcb_send_event(conn_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(conn_);
  return lastPing_;
}

// Drains every pending event and keeps the highest mark answered; an answer to mark 4 makes
// pingReturned(3) true as well. Events that are not our ping answers are dropped.
bool CXDisplay::pingReturned(uint32_t mark) {
  const uint32_t pingAtom = atom("_NET_WM_PING");
  while (Reply<xcb_generic_event_t> e{xcb_poll_for_event(conn_)}) {
    if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e.get());
    if (m->format == 32 && m->window == screen_->root && m->data.data32[0] == pingAtom && m->data.data32[3] == kPingWord)
      returnedPing_ = std::max(returnedPing_, m->data.data32[1]);
  }
  return returnedPing_ >= mark;
}

// The window's origin in root coordinates; on a failed reply x and y keep their values.
bool CXDisplay::originOf(uint32_t window, int& x, int& y) {
  Reply<xcb_translate_coordinates_reply_t> r(
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, window, screen_->root, 0, 0), nullptr));
  if (!r) return false;
  x = r->dst_x;
  y = r->dst_y;
  return true;
}

// Translating root to root yields the top-level child of the root under the point, or 0 where none
// is.
uint32_t CXDisplay::topWindowAt(int x, int y) {
  Reply<xcb_translate_coordinates_reply_t> r(xcb_translate_coordinates_reply(
      conn_, xcb_translate_coordinates(conn_, screen_->root, screen_->root, int16_t(x), int16_t(y)), nullptr));
  return r ? r->child : 0;
}

// Walks up the parents; the window itself counts, and the walk stops at the root, so isInside(w,
// root) is false.
bool CXDisplay::isInside(uint32_t window, uint32_t ancestor) {
  while (window != XCB_NONE && window != screen_->root) {
    if (window == ancestor) return true;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
    if (!tree) return false;
    window = tree->parent;
  }
  return false;
}

}  // namespace pg::realwin
