#pragma once
// Another program holding the clipboard, for the scenarios that paste what
// another program copied.
#include <xcb/xcb.h>

#include <QByteArray>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace pg::realwin {

// Another program holding the clipboard: an X client of its own (a
// connection beside the program's and the suite's) that owns CLIPBOARD and
// hands over a PNG picture to whoever asks, until it goes, which leaves the
// clipboard without an owner. With a chunk size it hands the picture over as
// large pictures go, incrementally (a property of type INCR, then a chunk
// each time the asker deletes the property, then an empty one), and the
// scenario may hold it after some chunks, as a slow owner or a slow link
// would, and let it go on.
class CForeignClipboard {
 public:
  explicit CForeignClipboard(QByteArray png, uint32_t chunkBytes = 0) : png_(std::move(png)), chunk_(chunkBytes) {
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
    incr_ = atom("INCR");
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

  // Hands over no chunk past the first `chunks` of all transfers (until
  // release).
  void holdAfter(int chunks) { heldAfter_ = chunks; }
  void release() { heldAfter_ = -1; }
  // Chunks handed over so far, the empty last ones included; transfers
  // ended (the empty chunk handed over).
  [[nodiscard]] int chunksSent() const { return chunksSent_; }
  [[nodiscard]] int transfersEnded() const { return transfersEnded_; }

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
        sendChunks();
        (void)poll(&fd, 1, 20);  // the bound only lets `stop_` and a release be seen
        continue;
      }
      if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
        const auto& n = *reinterpret_cast<xcb_property_notify_event_t*>(e);
        for (STransfer& t : transfers_)
          if (n.window == t.requestor && n.atom == t.property && n.state == XCB_PROPERTY_DELETE) t.wanted = true;
      }
      std::free(e);
      sendChunks();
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
    } else if (r.selection == clipboard_ && r.target == pngType_ && chunk_ > 0 && uint32_t(png_.size()) > chunk_) {
      // The asker's deletions of the property ask for each chunk.
      const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(conn_, r.requestor, XCB_CW_EVENT_MASK, &events);
      const uint32_t size = uint32_t(png_.size());
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
      transfers_.push_back(STransfer{r.requestor, property, 0, false});
      n.property = property;
    } else if (r.selection == clipboard_ && r.target == pngType_) {
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, r.requestor, property, pngType_, 8, uint32_t(png_.size()),
                          png_.constData());
      n.property = property;
    }
    xcb_send_event(conn_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(conn_);
  }

  // The next chunk of each transfer whose asker took the one before.
  void sendChunks() {
    bool sent = false;
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      const int held = heldAfter_;
      if (!it->wanted || (held >= 0 && chunksSent_ >= held)) {
        ++it;
        continue;
      }
      const uint32_t n = std::min<uint32_t>(chunk_, uint32_t(png_.size()) - it->offset);
      xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, it->requestor, it->property, pngType_, 8, n,
                          png_.constData() + it->offset);
      it->offset += n;
      it->wanted = false;
      ++chunksSent_;
      sent = true;
      if (n == 0) {
        ++transfersEnded_;
        it = transfers_.erase(it);
      } else {
        ++it;
      }
    }
    if (sent) xcb_flush(conn_);
  }

  struct STransfer {
    uint32_t requestor, property, offset;
    bool wanted;
  };
  QByteArray png_;
  uint32_t chunk_ = 0;
  std::vector<STransfer> transfers_;
  std::atomic<int> heldAfter_{-1}, chunksSent_{0}, transfersEnded_{0};
  xcb_connection_t* conn_ = nullptr;
  uint32_t window_ = 0, clipboard_ = 0, targets_ = 0, pngType_ = 0, incr_ = 0;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

}  // namespace pg::realwin
