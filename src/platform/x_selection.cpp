#include "platform/x_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/selection_assembly.h"

namespace pg {
namespace {

// How long one wait for the server lasts before the question is asked again.
constexpr int kLookMs = 50;
// The most 32-bit words one read of the property takes: a reply of 4 MiB,
// so that reading a large value never holds it twice.
constexpr uint32_t kPieceWords = 1u << 20;

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// One connection, its window and atoms, gone with it.
class CConnection {
 public:
  explicit CConnection(const std::string& display) {
    int screenIndex = 0;
    conn_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenIndex);
    if (xcb_connection_has_error(conn_) != 0) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screenIndex && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) return;
    window_ = xcb_generate_id(conn_);
    // The property's changes are how the incremental protocol speaks.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    ready_ = true;
  }
  ~CConnection() {
    if (conn_ != nullptr) xcb_disconnect(conn_);  // the window goes with it
  }
  CConnection(const CConnection&) = delete;
  CConnection& operator=(const CConnection&) = delete;

  [[nodiscard]] bool ready() const { return ready_ && !failed(); }
  [[nodiscard]] bool failed() const { return xcb_connection_has_error(conn_) != 0; }
  xcb_connection_t* conn() const { return conn_; }
  xcb_window_t window() const { return window_; }

  xcb_atom_t atom(const std::string& name) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t window_ = 0;
  bool ready_ = false;
};

// Reads the property's value whole into the assembly, a piece at a time, and
// deletes it (which, in the incremental protocol, asks the owner for more).
SelectionStep readValue(CConnection& c, xcb_atom_t property, CSelectionAssembly& assembly) {
  // Its type, format and length first, so that the bound is checked before
  // anything is kept.
  Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
      c.conn(), xcb_get_property(c.conn(), 0, c.window(), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
  if (!head) return SelectionStep::kBroken;
  SelectionStep step = assembly.beginValue(head->type, head->format, head->bytes_after);
  uint64_t offset = 0;
  const uint64_t total = head->bytes_after;
  while (step == SelectionStep::kMore && offset < total) {
    // The server deletes the property with the read that takes its end.
    Reply<xcb_get_property_reply_t> piece(xcb_get_property_reply(
        c.conn(),
        xcb_get_property(c.conn(), 1, c.window(), property, XCB_GET_PROPERTY_TYPE_ANY,
                         static_cast<uint32_t>(offset / 4), kPieceWords),
        nullptr));
    if (!piece) return SelectionStep::kBroken;
    const int got = xcb_get_property_value_length(piece.get());
    if (got <= 0 || piece->type != head->type || piece->format != head->format) return SelectionStep::kBroken;
    step = assembly.addPiece(static_cast<const uint8_t*>(xcb_get_property_value(piece.get())), static_cast<size_t>(got));
    offset += static_cast<uint64_t>(got);
  }
  if (step != SelectionStep::kMore) return step;
  if (total == 0) xcb_delete_property(c.conn(), c.window(), property);
  xcb_flush(c.conn());
  return assembly.endValue();
}

SelectionFetchResult resultOf(SelectionStep step) {
  switch (step) {
    case SelectionStep::kDone:
      return SelectionFetchResult::kGot;
    case SelectionStep::kRefused:
      return SelectionFetchResult::kNone;
    case SelectionStep::kTooLarge:
      return SelectionFetchResult::kTooLarge;
    case SelectionStep::kOutOfMemory:
      return SelectionFetchResult::kOutOfMemory;
    default:
      return SelectionFetchResult::kBroken;
  }
}

}  // namespace

SSelectionFetch fetchSelection(const SSelectionRequest& request, const SelectionQuestion& ask) {
  SSelectionFetch out;
  if (request.target.empty()) return out;
  CConnection c(request.display);
  if (!c.ready()) {
    out.result = SelectionFetchResult::kNoDisplay;
    return out;
  }
  const xcb_atom_t selection = c.atom(request.selection);
  const xcb_atom_t target = c.atom(request.target);
  const xcb_atom_t incr = c.atom("INCR");
  const xcb_atom_t property = c.atom("PIGMORA_SELECTION");
  if (selection == XCB_ATOM_NONE || target == XCB_ATOM_NONE || property == XCB_ATOM_NONE) {
    out.result = SelectionFetchResult::kBroken;
    return out;
  }
  {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c.conn(), xcb_get_selection_owner(c.conn(), selection), nullptr));
    if (!owner || owner->owner == XCB_NONE) return out;  // nobody holds it
  }
  xcb_convert_selection(c.conn(), c.window(), selection, target, property, XCB_CURRENT_TIME);
  xcb_flush(c.conn());

  CSelectionAssembly assembly(request.limit, incr);
  bool answered = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastWord = Clock::now();
  pollfd fd{xcb_get_file_descriptor(c.conn()), POLLIN, 0};
  for (;;) {
    if (ask && !ask(assembly.received(), assembly.expected())) {
      out.result = SelectionFetchResult::kStopped;
      return out;
    }
    Reply<xcb_generic_event_t> event(xcb_poll_for_event(c.conn()));
    if (!event) {
      if (c.failed()) {
        out.result = SelectionFetchResult::kBroken;
        return out;
      }
      if (Clock::now() - lastWord > std::chrono::milliseconds(request.silentMs)) {
        out.result = SelectionFetchResult::kSilent;
        return out;
      }
      (void)poll(&fd, 1, kLookMs);
      continue;
    }
    SelectionStep step = SelectionStep::kMore;
    switch (event->response_type & 0x7f) {
      case XCB_SELECTION_NOTIFY: {
        const auto& n = *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (answered || n.requestor != c.window() || n.selection != selection) continue;
        answered = true;
        lastWord = Clock::now();
        step = n.property == XCB_ATOM_NONE ? assembly.refused() : readValue(c, property, assembly);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto& n = *reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        // Only a new chunk of an incremental transfer under way; the value
        // the answer named, and the deletions, tell nothing here.
        if (!answered || !assembly.incremental() || n.window != c.window() || n.atom != property ||
            n.state != XCB_PROPERTY_NEW_VALUE)
          continue;
        lastWord = Clock::now();
        step = readValue(c, property, assembly);
        break;
      }
      default:
        continue;
    }
    if (step == SelectionStep::kMore) continue;
    out.result = resultOf(step);
    if (out.result == SelectionFetchResult::kGot) {
      out.bytes = assembly.take();
      if (out.bytes.empty()) out.result = SelectionFetchResult::kNone;
    }
    return out;
  }
}

}  // namespace pg
