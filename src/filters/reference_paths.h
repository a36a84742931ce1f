#pragma once
// The switch between the fast rows of the colour halftone, lighting, plasma
// and floor kernels and their plain per-pixel forms, which stay beside them
// as the reference the tests compare with: both give the same bytes.
namespace pg {

// On: those kernels run their plain forms. Answers the previous setting.
bool setFilterReferencePaths(bool on);
[[nodiscard]] bool filterReferencePaths();

}  // namespace pg
