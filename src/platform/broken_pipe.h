#pragma once
// A write to a pipe or a socket whose reader has gone (the standard error of
// a program started by a script or a terminal that has since ended, a
// scanner on the network whose server closed the connection) fails with
// EPIPE, and the writer answers it as the failed write it is: it does not end
// the program with its work unsaved, nor a batch run before it has left its
// result. The signal is caught by a handler that does nothing rather than
// ignored, so that a program started from this one begins with the usual
// default; one that this program was started to ignore stays ignored.

namespace pg {

// Sets the handling up for the whole process; false when it could not be.
[[nodiscard]] bool answerBrokenPipesWithErrors();

}  // namespace pg
