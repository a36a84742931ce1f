#pragma once
// The X server as the user's hands and eyes: input goes in through the XTEST
// extension, so the server delivers it to whichever window has the focus or
// lies under the pointer, exactly as a keyboard and a mouse would; and the
// server, not Qt, says which window has the focus, which one the window
// manager calls active and in what order the windows are stacked. It holds a
// connection of its own beside Qt's.
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pg::realwin {

class CXDisplay {
 public:
  CXDisplay();
  ~CXDisplay();
  CXDisplay(const CXDisplay&) = delete;
  CXDisplay& operator=(const CXDisplay&) = delete;

  [[nodiscard]] bool connected() const { return conn_ != nullptr; }
  // A window manager runs (it announces itself on the root window).
  [[nodiscard]] bool windowManagerRuns();
  [[nodiscard]] int screenWidth() const;
  [[nodiscard]] int screenHeight() const;

  // ---- input ----
  // A chord such as "ctrl+shift+s", "alt+ctrl+o", "return", "escape" or "a":
  // the modifiers go down in order, the key is pressed and released, and the
  // modifiers come up again.
  void key(const std::string& chord);
  // Types the text character by character (ASCII; shift where the key map
  // needs it).
  void type(const std::string& text);
  void moveTo(int x, int y);
  void press(int button = 1);
  void release(int button = 1);
  void click(int x, int y, int button = 1);
  // Presses at `from`, moves to `to` in steps and releases there.
  void drag(int fromX, int fromY, int toX, int toY, int steps = 12);
  // Waits until the server has handled everything sent so far.
  void sync();

  // Drops files on `target` (a top-level window that takes drops) at the
  // screen point x, y as a file manager does, through the XDND protocol: it
  // offers "text/uri-list", moves over the point, drops when the target
  // accepts (else leaves) and hands the list over when the target asks for
  // it. Ends once the target has finished, or after `boundMs`.
  enum class EDrop { Accepted, Refused, NoAnswer };
  [[nodiscard]] EDrop dropFiles(uint32_t target, int x, int y, const std::string& uriList, int boundMs);

  // ---- what the user sees ----
  // The window holding the keyboard focus (0: none, 1: the pointer's window).
  [[nodiscard]] uint32_t focusWindow();
  // The window manager's active window (0 when none runs or none is active).
  [[nodiscard]] uint32_t activeWindow();
  // The top-level client windows that are shown, bottom to top: the window
  // manager's stacking list when one runs, else the root's children.
  [[nodiscard]] std::vector<uint32_t> stackingOrder();
  // Where the server has the top left corner of `window` on the screen;
  // false when it does not know the window.
  [[nodiscard]] bool originOf(uint32_t window, int& x, int& y);
  // The shown top-level window (a window manager's frame, where one runs)
  // at the screen point x, y; 0 when none.
  [[nodiscard]] uint32_t topWindowAt(int x, int y);
  // Whether `window` is `ancestor` or lies inside it.
  [[nodiscard]] bool isInside(uint32_t window, uint32_t ancestor);

  // ---- the window manager's pace ----
  // A window manager acts on what it sees a moment later: it hands the focus
  // to a window after the program has shown or hidden another, and may do so
  // more than once. It handles its events in order, so once it has answered
  // a question asked now, everything before has been handled. The question:
  // the frame extents of an unmapped window of this connection, which it
  // answers by setting a property there. `askWindowManager` asks (false when
  // no window manager runs); `windowManagerAnswered` tells whether it has.
  bool askWindowManager();
  [[nodiscard]] bool windowManagerAnswered();

  // ---- a task bar's requests to the window manager ----
  // Minimises the top-level window (WM_CHANGE_STATE to the iconic state),
  // as a task bar's click on the window's entry asks it.
  void iconify(uint32_t window);
  // Brings the window back and makes it active (_NET_ACTIVE_WINDOW from a
  // pager), as a task bar's click on a minimised window's entry asks it.
  void activateFromTaskBar(uint32_t window);
  // Asks the top-level window to close (WM_DELETE_WINDOW), as a window
  // manager's close box on its title bar does.
  void closeFromTitleBar(uint32_t window);

  // Another program's window takes the activation: a window of this
  // connection is shown and given the keyboard focus (and, where a window
  // manager runs, asked to be its active window). `hideOtherProgram` takes
  // it away again.
  void showOtherProgram();
  void hideOtherProgram();

  // ---- the program's pace ----
  // The program reads what the server sends it in order. A _NET_WM_PING
  // sent to one of its windows after some input comes back once it has read
  // that input, whether it acted on it or held it back for later (as it
  // does while a modal loop keeps the user's input waiting). `ping` sends
  // one and answers its mark; `pingReturned` tells whether it came back.
  uint32_t ping(uint32_t window);
  [[nodiscard]] bool pingReturned(uint32_t mark);

 private:
  struct SKey {
    uint8_t code = 0;
    bool shift = false;
  };
  [[nodiscard]] SKey keyFor(uint32_t keysym);
  void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0);
  [[nodiscard]] uint32_t atom(const char* name);
  [[nodiscard]] std::vector<uint32_t> windowList(uint32_t window, uint32_t property);
  void loadKeyMap();
  uint32_t other_ = 0;
  // The window of this connection that asks and offers (made once, never shown).
  uint32_t ownWindow();
  void sendXdnd(uint32_t target, const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4);

  xcb_connection_t* conn_ = nullptr;
  uint32_t own_ = 0;
  uint32_t lastPing_ = 0, returnedPing_ = 0;
  bool watchingRoot_ = false;
  xcb_screen_t* screen_ = nullptr;
  uint8_t minCode_ = 0;
  int perCode_ = 0;
  std::vector<uint32_t> keysyms_;
};

}  // namespace pg::realwin
