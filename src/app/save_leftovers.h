#pragma once
// What opening a file does with what a save of it that was cut off (the
// program killed, the power gone, a failing disk) left beside it: each whole
// version found (the content being saved, or the content the file held before
// a save that wrote it in place) is offered, the newest first, the question
// saying which is newer. Yes puts it back as the file (a copy of the file as
// it was stays when the file was whole) and keeps the versions not yet asked
// about beside it; No opens the file as it is and keeps the version beside it
// under a name of its own that File > Open reaches. Nothing is deleted but a
// leftover whose bytes are the file's own or another leftover's, and the
// previous content a save kept aside whose new content the file holds (that
// save ended; a power cut only brought its versions back). A file that holds
// a version's bytes is whole: it is never replaced without a copy of it.
#include <functional>
#include <string>
#include <vector>

namespace pg {

// Asks a Yes/No question; answers kMrYes for Yes.
using LeftoverQuestion = std::function<int(const std::string& text)>;

// Offers the leftovers of the file a save to path writes, one question each
// until one is put back; answers the warnings to show (a version that could
// not be put back or kept, with the cause).
[[nodiscard]] std::vector<std::string> offerSaveLeftovers(const std::string& path, const LeftoverQuestion& ask);

// The names beside the file: for n 1 the recovered copy's name, "<stem>
// (復元)<ext>", which a damaged file opens under; from 2 on "<stem> (復元)
// <n><ext>", the names kept versions take.
[[nodiscard]] std::string keptVersionName(const std::string& file, int n);

}  // namespace pg
