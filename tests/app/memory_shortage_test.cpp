// The user's commands run short of memory at every allocation they make, one
// at a time: each either does its work or fails with the out-of-memory words
// of the string table, and then the document, its recording and the file on
// disk are as they were. Nothing is thrown past a command (the window
// system's loop cannot carry an exception: the process would end with every
// open document).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/clipboard_commands.h"
#include "app/command_fixture.h"
#include "app/dialog_texts.h"
#include "app/document_files.h"
#include "core/parallel.h"
#include "document/doc_setup.h"
#include "document/layer_ops.h"
#include "filters/filter_table.h"
#include "io/file_result_text.h"
#include "io/image_codecs.h"
#include "io/swatch_list.h"
#include "io/thumbnail_document.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/event_file.h"
#include "record/event_store.h"
#include "test_support/alloc_failure.h"
#include "test_support/clipboard_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {
namespace memory_shortage_test {

using pg::testing::CAllocFailure;

// What a command answered: whether it did its work and the text it shows.
struct SAnswer {
  bool done = false;
  std::string message;
};

// A command on the fixture's document; `file` is where a save writes.
using Command = std::function<SAnswer(CommandFixture& f, const std::string& file)>;

// What a command needs beyond the document, made again before each run
// with memory enough (a picture on the clipboard for a paste).
using Prepare = std::function<void(CommandFixture& f)>;

struct SCommandCase {
  const char* name;
  const char* fileName;  // the file a save writes over (there before, with other bytes); "" for none
  bool changesDocument;  // a success changes the document (the fixture is then made again)
  Command run;
  Prepare prepare = nullptr;
};

// The stroke's layer copied, with its attributes and name, for a paste.
void layerOnClipboard(CommandFixture& f) { ASSERT_TRUE(copyLayerToClipboard(f.doc()).done); }

// A picture of 40 x 30 of two colours, pasted into the layer.
const TMTC& pastedPicture() {
  static const std::unique_ptr<TMTC> picture = [] {
    auto p = std::make_unique<TMTC>(40, 30);
    for (int32_t y = 0; y < p->Height; ++y)
      for (int32_t x = 0; x < p->Width; ++x) *p->pixelAt(x, y) = x < 20 ? 0xFF3366CCu : 0x80FFEE11u;
    return p;
  }();
  return *picture;
}

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint64_t recordedEnd(const TPaper& doc) {
  const CEventMngr* store = documentEventStore(doc);
  return store != nullptr ? store->committedEnd() : 0;
}

// Moved, not copied: a copy would take memory of its own while it runs short.
SAnswer saved(SSaveOutcome&& out) { return {out.ok, std::move(out.message)}; }
SAnswer clipped(SClipOutcome&& out) { return {out.done, std::move(out.warning)}; }

// Whether a failure's text says that memory ran out, in the table's words.
bool saysOutOfMemory(const std::string& text) {
  return text.find(resString(kResNoMemory)) != std::string::npos ||
         text.find(resString(kResReasonNoMemory)) != std::string::npos;
}

const std::vector<SCommandCase>& commandCases() {
  static const std::vector<SCommandCase> cases = {
      {"File > Save as native", "d.kci", false,
       [](CommandFixture& f, const std::string& file) { return saved(saveDocumentToFile(f.doc(), file, {})); }},
      {"File > Save as BMP", "d.bmp", false,
       [](CommandFixture& f, const std::string& file) { return saved(saveDocumentToFile(f.doc(), file, {})); }},
      {"File > Save as PNG", "d.png", false,
       [](CommandFixture& f, const std::string& file) { return saved(saveDocumentToFile(f.doc(), file, {})); }},
      {"File > Save as JPEG", "d.jpg", false,
       [](CommandFixture& f, const std::string& file) {
         return saved(saveDocumentToFile(f.doc(), file, [](SJpegSaveOptions&) { return true; }));
       }},
      {"Layer > Save layer as PNG", "l.png", false,
       [](CommandFixture& f, const std::string& file) {
         return saved(saveLayerToFile(f.doc(), f.doc().currentLayerIndex(), file));
       }},
      {"Layer > Save layer as BMP", "l.bmp", false,
       [](CommandFixture& f, const std::string& file) {
         return saved(saveLayerToFile(f.doc(), f.doc().currentLayerIndex(), file));
       }},
      {"Palette > Save", "p.kpl", false,
       [](CommandFixture&, const std::string& file) {
         static TSwatchMngr* const palette = [] {
           auto* p = new TSwatchMngr;  // kept for the whole run, as the tool window's is
           for (uint32_t i = 0; i < 24; ++i) (void)p->addColor(-1, 0x0A0B0Cu * i);
           return p;
         }();
         return SAnswer{palette->saveToFile(file), {}};  // its message goes to the message service
       }},
      {"Edit > Copy", "", false, [](CommandFixture& f, const std::string&) { return clipped(copyLayerToClipboard(f.doc())); }},
      {"Edit > Copy whole image", "", false,
       [](CommandFixture& f, const std::string&) { return clipped(copyImageToClipboard(f.doc())); }},
      // Its event carries the copied layer's name and attributes: memory that
      // runs out while the event is written must not refuse the paste unsaid.
      {"Edit > Paste as a new layer", "", true,
       [](CommandFixture& f, const std::string&) { return clipped(pasteAsNewLayer(f.doc(), f.flow())); },
       layerOnClipboard},
      {"Paste into a layer", "", true,
       [](CommandFixture& f, const std::string&) {
         return SAnswer{CLayerOps(f.doc()).pasteIntoLayer(&f.flow(), f.doc().currentLayerIndex(), "into", nullptr,
                                                          pastedPicture(), true),
                        {}};
       },
       [](CommandFixture&) { (void)pastedPicture(); }},  // made before memory runs short
      // A filter whose kernel or layer copy cannot be had is refused: it
      // must say why.
      {"Filter > Blur", "", true,
       [](CommandFixture& f, const std::string&) {
         const FilterResult r = filterCommand(f.doc(), f.flow(), f.doc().currentLayerIndex(),
                                              *filterByCommand("filterBlur"), false, nullptr);
         return SAnswer{r == FilterResult::Done, {}};
       }},
  };
  return cases;
}

class MemoryShortage : public pg::testing::MemoryClipboardTest {};

TEST_F(MemoryShortage, EachCommandFailsWholeAtEveryAllocation) {
  // The points tried: the first allocations one by one, then points spread
  // over the rest of the command's allocations (counted by a run with
  // memory enough), its last one included.
  constexpr int64_t kFirstEach = 64;
  constexpr int64_t kSpread = 48;
  // One thread: each allocation's number is then the same from run to run
  // (the helper threads' own steps are swept in
  // tests/core/memory_shortage_test.cpp).
  const int oldWorkers = setParallelWorkers(1);
  for (const SCommandCase& c : commandCases()) {
    pg::testing::TempFolder dir;
    const std::string file = *c.fileName != 0 ? dir.file(c.fileName) : std::string();
    const std::string oldBytes = "the version saved before";
    auto f = std::make_unique<CommandFixture>();
    int64_t total = 0;
    {
      auto probe = std::make_unique<CommandFixture>();
      if (c.prepare) c.prepare(*probe);
      CAllocFailure counting(-1);
      (void)c.run(*probe, file);  // the count is what is wanted here
      total = counting.counted();
    }
    std::vector<int64_t> points;
    for (int64_t n = 0; n < std::min(total, kFirstEach); ++n) points.push_back(n);
    for (int64_t i = 0; i <= kSpread && total > kFirstEach; ++i)
      points.push_back(kFirstEach + (total - 1 - kFirstEach) * i / kSpread);
    points.push_back(total + 1000);  // past the end: memory enough
    int64_t failures = 0;
    for (const int64_t n : points) {
      if (!file.empty()) writeBytes(file, oldBytes);
      if (c.prepare) c.prepare(*f);
      const std::string before = picture(f->doc());
      const uint64_t recorded = recordedEnd(f->doc());
      SAnswer answer;
      bool threw = false, hit = false;
      // The document's operations tell of memory through the message
      // service, not through the command's answer.
      RecordingMessageService messages;
      {
        ScopedMessageService shown(messages);
        CAllocFailure shortage(n);
        try {
          answer = c.run(*f, file);
        } catch (...) {
          threw = true;
        }
        hit = shortage.hit();
      }
      for (const RecordingMessageService::Shown& m : messages.shown()) answer.message += "\n" + m.text;
      ASSERT_FALSE(threw) << c.name << ": an exception past the command at allocation " << n;
      if (!hit) {
        EXPECT_TRUE(answer.done) << c.name << " with memory enough: " << answer.message;
        break;  // past the command's last allocation
      }
      if (answer.done) {
        // It did its work with what it had.
        if (c.changesDocument) f = std::make_unique<CommandFixture>();
        continue;
      }
      ++failures;
      const std::vector<char> now = file.empty() ? std::vector<char>() : bytesOf(file);
      const bool toldMemory = saysOutOfMemory(answer.message);
      const bool sameDocument = picture(f->doc()) == before && recordedEnd(f->doc()) == recorded;
      const bool sameFile = file.empty() || std::string(now.begin(), now.end()) == oldBytes;
      EXPECT_TRUE(toldMemory) << c.name << " at allocation " << n << " says: \"" << answer.message << "\"";
      EXPECT_TRUE(sameDocument) << c.name << " changed the document, failing at allocation " << n << "\n" << before << "now:\n" << picture(f->doc()) << recorded << " " << recordedEnd(f->doc());
      EXPECT_TRUE(sameFile) << c.name << " changed the file, failing at allocation " << n;
      if (!toldMemory || !sameDocument || !sameFile) break;  // one point is enough to tell
    }
    EXPECT_GT(failures, 0) << c.name << ": no allocation made it fail";
  }
  setParallelWorkers(oldWorkers);
}

}  // namespace memory_shortage_test
}  // namespace pg::test
