#pragma once
// Another program holding the clipboard, for the scenarios that paste what
// another program copied.
#include <xcb/xcb.h>

#include <QByteArray>

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace pg::realwin {

// Another program holding the clipboard: an X client of its own (a
// connection beside the program's and the suite's) that owns CLIPBOARD and
// hands over a PNG picture to whoever asks, until it goes, which leaves the
// clipboard without an owner.
class CForeignClipboard {
 public:
  explicit CForeignClipboard(QByteArray png) : png_(std::move(png)) {
    int screenIndex = 0;
    conn_ = xcb_connect(nullptr, &screenIndex);
    if (xcb_connection_has_error(conn_) != 0) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenIndex && it.rem > 0; ++i) xcb_screen_next(&it);
    window_ = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    pngType_ = atom("image/png");
    xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
    // Once the server has made it the owner (a round trip), the program's
    // connection has been told before any key sent after this.
    std::free(xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr));
    serving_ = std::thread([this] { serve(); });
  }
  ~CForeignClipboard() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    if (conn_ != nullptr) xcb_disconnect(conn_);
  }
  CForeignClipboard(const CForeignClipboard&) = delete;
  CForeignClipboard& operator=(const CForeignClipboard&) = delete;

  [[nodiscard]] bool owns() {
    if (conn_ == nullptr || xcb_connection_has_error(conn_) != 0) return false;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, clipboard_), nullptr);
    const bool mine = r != nullptr && r->owner == window_;
    std::free(r);
    return mine;
  }

 private:
  uint32_t atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t a = r != nullptr ? r->atom : uint32_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  }
  // Answers each request for the clipboard: its kinds, or the picture.
  void serve() {
    pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
    while (!stop_ && xcb_connection_has_error(conn_) == 0) {
      xcb_generic_event_t* e = xcb_poll_for_event(conn_);
      if (e == nullptr) {
        (void)poll(&fd, 1, 20);  // the bound only lets `stop_` be seen
        continue;
      }
      if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
      std::free(e);
    }
  }
  void answer(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = XCB_ATOM_NONE;
    const uint32_t property = r.property != XCB_ATOM_NONE ? r.property : r.target;
    if (r.selection == clipboard_ && r.target == targets_) {
      const uint32_t kinds[] = {targets_, pngType_};
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 2, kinds);
      n.property = property;
    } else if (r.selection == clipboard_ && r.target == pngType_) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, pngType_, 8, uint32_t(png_.size()),
                          png_.constData());
      n.property = property;
    }
    xcb_send_event(conn_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(conn_);
  }

  QByteArray png_;
  xcb_connection_t* conn_ = nullptr;
  uint32_t window_ = 0, clipboard_ = 0, targets_ = 0, pngType_ = 0;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

}  // namespace pg::realwin
