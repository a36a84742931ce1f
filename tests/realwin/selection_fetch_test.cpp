// The selection transfer over an X connection of its own, against another
// program holding the clipboard: the picture whole from one property or
// incrementally, a kind the owner does not have, no owner at all, a bound
// smaller than the picture (refused from the size announced, or as chunks
// pass it), a stop while the owner holds the rest, and an owner that goes
// silent.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x_selection.h"
#include "foreign_clipboard.h"

namespace pg::realwin {
namespace {

QByteArray bytesOfSize(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 131 + i / 251) & 0xFF);
  return b;
}

SSelectionRequest requestFor(const char* target, uint64_t limit, int silentMs = 10000) {
  SSelectionRequest r;
  r.target = target;
  r.limit = limit;
  r.silentMs = silentMs;
  return r;
}

TEST(SelectionFetch, TakesWhatTheOwnerHandsOverWithinTheBound) {
  const QByteArray data = bytesOfSize(300000);
  const std::vector<uint8_t> whole(data.begin(), data.end());
  struct SCase {
    const char* what;
    uint32_t chunk;  // 0: one property
    const char* target;
    uint64_t limit;
    SelectionFetchResult result;
  };
  const SCase cases[] = {
      {"one property", 0, "image/png", 1u << 20, SelectionFetchResult::kGot},
      {"incrementally", 16384, "image/png", 1u << 20, SelectionFetchResult::kGot},
      {"incrementally, exactly the bound", 16384, "image/png", 300000, SelectionFetchResult::kGot},
      {"a kind the owner does not have", 0, "image/bmp", 1u << 20, SelectionFetchResult::kNone},
      {"one property past the bound", 0, "image/png", 299999, SelectionFetchResult::kTooLarge},
      {"an announced size past the bound", 16384, "image/png", 299999, SelectionFetchResult::kTooLarge},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    CForeignClipboard other(data, c.chunk);
    ASSERT_TRUE(other.owns());
    SSelectionFetch got = fetchSelection(requestFor(c.target, c.limit), {});
    EXPECT_EQ(got.result, c.result);
    EXPECT_TRUE(got.bytes == (c.result == SelectionFetchResult::kGot ? whole : std::vector<uint8_t>{}));
  }
  // Nobody holds the clipboard once the owner has gone.
  EXPECT_EQ(fetchSelection(requestFor("image/png", 1u << 20), {}).result, SelectionFetchResult::kNone);
}

// An owner that holds the rest of the picture: the question stops the
// transfer at once; without a stop, the transfer ends when the owner has been
// silent for the time allowed.
TEST(SelectionFetch, AStopOrASilentOwnerEndsTheTransfer) {
  const QByteArray data = bytesOfSize(300000);
  {
    CForeignClipboard other(data, 16384);
    other.holdAfter(1);
    uint64_t seen = 0;
    SSelectionFetch got = fetchSelection(requestFor("image/png", 1u << 20), [&](uint64_t received, uint64_t expected) {
      if (received > 0) {
        EXPECT_EQ(expected, 300000u) << "the size announced";
      }
      seen = received;
      return received == 0;  // stopped once the first chunk is in, the owner holding the rest
    });
    EXPECT_EQ(got.result, SelectionFetchResult::kStopped);
    EXPECT_EQ(seen, 16384u);
  }
  {
    CForeignClipboard other(data, 16384);
    other.holdAfter(1);
    SSelectionFetch got = fetchSelection(requestFor("image/png", 1u << 20, 200), {});
    EXPECT_EQ(got.result, SelectionFetchResult::kSilent);
    EXPECT_EQ(other.transfersEnded(), 0);
  }
}

}  // namespace
}  // namespace pg::realwin
