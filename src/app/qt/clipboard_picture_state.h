#pragma once
// Whether the clipboard offers a picture a paste can take (canPasteImage),
// asked of the clipboard once after each of its changes (the toolkit's
// change signal, which another program's copy raises too). The paste
// commands' states are asked whenever the program goes idle after input and
// before every Ctrl+V; on X11 each question about another program's
// clipboard is a round trip to the server, and one to an owner that does not
// answer waits seconds.
namespace pg {

[[nodiscard]] bool clipboardOffersPicture();

}  // namespace pg
