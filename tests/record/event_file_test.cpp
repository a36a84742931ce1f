/*
 * Tests the event file reader and writers against a live recorder. Streams are recorded through
 * Recorder, packed into block files or raw containers in memory, read back into a second recorder
 * and compared byte for byte. Hand-built files with one field changed, cut short or filled with
 * unwalkable packets check that each bad case returns the code it names, rewinds the input and
 * leaves the target recorder as it was. Allocation hooks count or fail the reader's work buffers
 * to show that oversized streams are refused before their blocks are expanded. A fixture saves
 * real files in a per-test temporary directory through a fake document and a recording progress
 * service, and the last tests cover the progress counter's percentages.
 */
#include "record/event_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/block_compress.h"
#include "core/mem_utils.h"
#include "platform/message_service.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_screen.h"
#include "core/little_endian.h"

namespace pg {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// ---- Streams -------------------------------------------------------------------

Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  // Only the low byte of each generator draw is kept. A fixed seed gives the same payload on every
  // run, so a source stream and a separately recorded one can be compared.
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

// A recorder that records, with its version item written.
struct Recorder {
  CEventMngr store{nullptr};
  // Each test starts from a store that is recording; a failed start is reported but the test goes
  // on.
  Recorder() { EXPECT_TRUE(store.startRecording(nullptr, nullptr, 40, 40)); }

  // One event: n bytes of image payload (a layer image packet: its 22-byte
  // head, then the bytes), then a committing layer command.
  void addEvent(uint32_t n, uint32_t seed = 1) {
    const Bytes data = randomBytes(n, seed);
    // The zeroed head's only set field, at offset 12, holds the payload length n. The screening
    // tests further down put an oversized value in this same field to make a packet the reader
    // refuses.
    uint8_t head[22] = {};
    writeLE32(head + 12, n);
    // The first body byte carries the seed, so events with equal n still differ in their bytes.
    const uint8_t body[4] = {uint8_t(seed), 0, 0, 0};
    // A payload of 0 passes a null pointer and writes only the head. The image packet is left open
    // here; the layer packet that follows is what commits it, so committedEnd only grows after
    // both calls.
    ASSERT_TRUE(store.writePacketOpen(kPktLayerImage, 0, n, n ? data.data() : nullptr, 22, head));
    ASSERT_TRUE(store.writePacket(kPktLayer, 1, 0, nullptr, 4, body));
  }
};

// An event's bytes on top of the version item: 24 + n + 6.
constexpr uint32_t kVersionItem = 14;
// Each packet here starts with a 2-byte head (type and subtype), so the image packet takes 2 + 22
// + n bytes and the layer command 2 + 4. For example, eventBytes(20) is 50.
constexpr uint32_t eventBytes(uint32_t n) { return 24 + n + 6; }

// Reads exactly the committed prefix. A short readRange is reported as a failure rather than
// leaving zero bytes to be compared.
Bytes committed(const CEventMngr& store) {
  Bytes b(store.committedEnd());
  if (!b.empty()) {
    EXPECT_EQ(store.readRange(0, b.data(), uint32_t(b.size())), b.size());
  }
  return b;
}

// Unlike committed, this reaches up to writePosition, so it includes any open packet past
// committedEnd and lets StoreState catch changes to uncommitted bytes.
Bytes written(const CEventMngr& store) {
  Bytes b(store.writePosition());
  if (!b.empty()) {
    EXPECT_EQ(store.readRange(0, b.data(), uint32_t(b.size())), b.size());
  }
  return b;
}

// Everything a reader may not change when it fails.
struct StoreState {
  Bytes bytes;
  uint32_t writePos, committedEnd, count;
  uint8_t version;
  uint16_t reserved;
  EventMode mode;
  explicit StoreState(const CEventMngr& s)
      : bytes(written(s)),
        writePos(s.writePosition()),
        committedEnd(s.committedEnd()),
        count(s.committedCount()),
        version(s.streamVersion()),
        reserved(s.reservedWord()),
        mode(s.mode()) {}
  // Defaulted equality compares every field, so a failed read that touched even the open tail or
  // the mode makes the comparison fail.
  bool operator==(const StoreState&) const = default;
};

// Reserved word and version of -1 ask writeEvents for its defaults; the save tests below show
// these come out as reserved word 0 and version 43.
Bytes packedFile(const CEventMngr& store, int32_t reserved = -1, int32_t version = -1) {
  CMemoryStream out;
  EXPECT_EQ(writeEvents(out, store, 640, 480, nullProgress(), reserved, version), kRcOk);
  return out.bytes();
}

Bytes containerFile(const CEventMngr& store) {
  CMemoryStream out;
  EXPECT_EQ(writeEventContainer(out, store, 640, 480), kRcOk);
  return out.bytes();
}

// endPosition, when asked for, reports how far the reader moved. The round trip compares it with
// the file size to show the last block's padding is consumed too.
FileResult readBytes(const Bytes& file, CEventMngr* store, int64_t* endPosition = nullptr) {
  CFixedMemStream in(file.data(), int64_t(file.size()));
  FileResult code = readEvents(in, store, nullProgress());
  if (endPosition) *endPosition = in.position();
  return code;
}

// Chunk heads, header fields and block fields go through the chunk helpers, while packet fields
// are written with writeLE32, so the two encodings are kept apart.
uint32_t u32At(const Bytes& b, size_t at) { return chunkU32(b.data() + at); }
void setU32(Bytes& b, size_t at, uint32_t v) { putChunkU32(b.data() + at, v); }
void setU16(Bytes& b, size_t at, uint16_t v) { putChunkU16(b.data() + at, v); }

// One block as found in a file: its start, then the words at +4 (length of everything after the
// first 8 bytes), +8 (stream offset), +12 (unpacked length) and +16 (packed length).
struct BlockInfo {
  size_t at;
  uint32_t lengthField, offset, unpacked, packed;
};

// The blocks of a packed file without a thumbnail.
std::vector<BlockInfo> blocksOf(const Bytes& file) {
  std::vector<BlockInfo> blocks;
  size_t at = kEventHeaderBytes;
  // Each block starts 8 + lengthField bytes after the one before. The walk must land exactly on
  // the file's end, so trailing bytes or a cut block fail the test.
  while (at + kEventBlockHeadBytes <= file.size()) {
    EXPECT_EQ(u32At(file, at), kTagEventBlock);
    BlockInfo b{at, u32At(file, at + 4), u32At(file, at + 8), u32At(file, at + 12), u32At(file, at + 16)};
    blocks.push_back(b);
    at += 8 + b.lengthField;
  }
  EXPECT_EQ(at, file.size());
  return blocks;
}

// A thumbnail chunk as the reader meets it: head, 40 bytes of description, data.
Bytes fakeThumbnail() {
  // 8 bytes of tag and length, 40 of description and 12 of data, all filler 0x5A. The length
  // field, 52, counts everything after the first 8 bytes, as the other chunk lengths here do.
  Bytes t(48 + 12, 0x5A);
  putChunkU32(t.data(), kTagThumbnail);
  putChunkU32(t.data() + 4, 40 + 12);
  return t;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Round trips -------------------------------------------------------------------

TEST(EventFile, RoundTripAcrossSegmentBoundaries) {
  Recorder source;
  // Packets straddle the 64 KB boundaries, image packets larger than a segment included.
  for (uint32_t i = 0; i < 20; ++i) source.addEvent(9000 + i * 7, i + 1);
  source.addEvent(70000, 99);
  source.addEvent(0, 100);
  // More than three segments' worth of committed bytes, so the file holds at least four blocks.
  ASSERT_GT(source.store.committedEnd(), 3u * 65536);
  // Reserved word 9 and version 41 instead of the defaults, so the checks below can see both
  // travel through the header into the loaded store.
  const Bytes file = packedFile(source.store, 9, 41);

  // Header layout: tag, a length of 48 for the bytes after the first 8 (a 56-byte header), width,
  // height, then version and reserved word as 16-bit fields, followed by two fixed 16-bit words.
  EXPECT_EQ(u32At(file, 0), kTagEventsPacked);
  EXPECT_EQ(u32At(file, 4), 48u);
  EXPECT_EQ(u32At(file, 8), 640u);
  EXPECT_EQ(u32At(file, 12), 480u);
  EXPECT_EQ(chunkU16(file.data() + 16), 41);
  EXPECT_EQ(chunkU16(file.data() + 18), 9);
  EXPECT_EQ(chunkU16(file.data() + 20), 4);
  EXPECT_EQ(chunkU16(file.data() + 22), 58);
  // Count and stream length follow. At 40 comes the number of blocks and at 44 the segment size,
  // and the two 8-byte gaps must stay zero.
  EXPECT_EQ(u32At(file, 24), source.store.committedCount());
  EXPECT_EQ(u32At(file, 28), source.store.committedEnd());
  EXPECT_EQ(u32At(file, 40), source.store.committedSegments());
  EXPECT_EQ(u32At(file, 44), 65536u);
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 40), Bytes(8, 0));
  EXPECT_EQ(Bytes(file.begin() + 48, file.begin() + 56), Bytes(8, 0));
  const auto blocks = blocksOf(file);
  ASSERT_EQ(blocks.size(), source.store.committedSegments());
  // Each block holds exactly one 64 KB segment starting at i * 65536. Its length field is the 20
  // bytes of block head after the first 8, plus the packed data padded to 4.
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].offset, i * 65536u);
    EXPECT_EQ(blocks[i].lengthField, 20 + paddedTo4(blocks[i].packed));
  }

  Recorder target;
  // Target gets a stream of its own, so the checks below show that reading replaces it rather than
  // appending to it.
  target.addEvent(10);  // replaced by the file's stream
  int64_t end = 0;
  ASSERT_EQ(readBytes(file, &target.store, &end), kRcOk);
  // The reader consumes the whole file, including the last block's padding.
  EXPECT_EQ(end, int64_t(file.size()));
  EXPECT_EQ(committed(target.store), committed(source.store));
  // The write position lands on the loaded end, so nothing is left open after a load.
  EXPECT_EQ(target.store.writePosition(), source.store.committedEnd());
  EXPECT_EQ(target.store.committedCount(), source.store.committedCount());
  EXPECT_EQ(target.store.streamVersion(), 41);
  EXPECT_EQ(target.store.reservedWord(), 9);
  EXPECT_EQ(target.store.undoCount(), 0);  // loaded events are not undone
  EXPECT_TRUE(target.store.isRecording());

  // Recording goes on after the loaded events.
  target.addEvent(20, 7);
  // The new event starts exactly where the loaded stream ended.
  EXPECT_EQ(target.store.committedEnd(), source.store.committedEnd() + eventBytes(20));
  // The whole stream, loaded part plus new event, still parses as a packet sequence.
  EXPECT_TRUE(walkPackets(target.store.source(), 0, target.store.writePosition()).wellFormed());
}

TEST(EventFile, OneBlockPerSegmentAtTheEdges) {
  // Each case pairs a committed stream length with the unpacked length each block must carry.
  struct Case {
    uint32_t length;
    std::vector<uint32_t> unpacked;
  };
  const Case cases[] = {
      {65535, {65535}},
      {65536, {65536}},
      {65537, {65536, 1}},
      {3 * 65536, {65536, 65536, 65536}},
  };
  for (const Case& c : cases) {
    Recorder source;
    // The payload is chosen so the committed stream is exactly c.length. For 65537 that is 65537 -
    // 14 - 30 = 65493 bytes, which gives blocks of 65536 and 1.
    source.addEvent(c.length - kVersionItem - eventBytes(0));
    ASSERT_EQ(source.store.committedEnd(), c.length);
    const Bytes file = packedFile(source.store);
    std::vector<uint32_t> unpacked;
    for (const BlockInfo& b : blocksOf(file)) unpacked.push_back(b.unpacked);
    EXPECT_EQ(unpacked, c.unpacked) << c.length;
    // The header's block count must equal the number of blocks present.
    EXPECT_EQ(u32At(file, 40), c.unpacked.size());

    Recorder target;
    ASSERT_EQ(readBytes(file, &target.store), kRcOk) << c.length;
    EXPECT_EQ(committed(target.store), committed(source.store)) << c.length;
    // A loaded stream that fills its last segment still takes the next packet.
    target.addEvent(3, 3);
    EXPECT_EQ(target.store.committedEnd(), c.length + eventBytes(3));
  }
}

TEST(EventFile, PackedLengthIsPaddedToFourBytes) {
  // Search for a stream whose one block packs to 4,097 bytes.
  uint32_t found = 0;
  // Tries payload sizes until the compressor emits 4097 bytes, one above a multiple of 4, so the
  // block needs 3 pad bytes. The fixed seed makes the search repeat the same way on every run.
  for (uint32_t n = 3900; n < 4300 && !found; ++n) {
    Recorder probe;
    probe.addEvent(n, 77);
    std::vector<uint8_t> packed;
    const Bytes stream = committed(probe.store);
    if (compressToMemory(stream.data(), stream.size(), packed) == 4097) found = n;
  }
  ASSERT_NE(found, 0u);
  Recorder source;
  source.addEvent(found, 77);
  const Bytes file = packedFile(source.store);
  const auto blocks = blocksOf(file);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].packed, 4097u);
  // 20 + paddedTo4(4097) = 20 + 4100 = 4120.
  EXPECT_EQ(blocks[0].lengthField, 4120u);
  // The three pad bytes are zeros and close the file.
  EXPECT_EQ(Bytes(file.end() - 3, file.end()), Bytes(3, 0));
  Recorder target;
  EXPECT_EQ(readBytes(file, &target.store), kRcOk);
  EXPECT_EQ(committed(target.store), committed(source.store));
}

TEST(EventFile, ThumbnailBeforeTheHeaderIsSkipped) {
  Recorder source;
  source.addEvent(100);
  const Bytes plain = packedFile(source.store);
  // The thumbnail chunk goes ahead of the header, where the save routine writes it.
  const Bytes withThumbnail = concat(fakeThumbnail(), plain);
  Recorder a, b;
  ASSERT_EQ(readBytes(plain, &a.store), kRcOk);
  ASSERT_EQ(readBytes(withThumbnail, &b.store), kRcOk);
  // The whole store state, not only the stream, must match the read without a thumbnail.
  EXPECT_EQ(StoreState(a.store), StoreState(b.store));
}

TEST(EventFile, NothingCommittedIsNotWritten) {
  Recorder source;  // the version item is still open
  CMemoryStream out;
  // Both writers refuse a store with nothing committed, and between them they write no byte at
  // all, not even a header.
  EXPECT_EQ(writeEvents(out, source.store, 1, 1, nullProgress()), kRcNoEvents);
  EXPECT_EQ(writeEventsToNative(out, source.store, 1, 1, nullProgress()), kRcNoEvents);
  EXPECT_EQ(out.size(), 0);
}

TEST(EventFile, ShortWritesAreReported) {
  Recorder source;
  source.addEvent(5000);
  const size_t full = packedFile(source.store).size();
  // The sizes cut the output at different points: nothing, inside the first 40 bytes, just past
  // the 56-byte header, and one byte short of the full file. Each buffer has one spare byte, so it
  // is the stream's limit, not the vector, that ends the writes.
  for (size_t room : {size_t(0), size_t(30), size_t(56 + 10), full - 1}) {
    Bytes block(room + 1);
    CFixedMemStream sink(static_cast<void*>(block.data()), int64_t(room));
    EXPECT_EQ(writeEvents(sink, source.store, 1, 1, nullProgress()), kRcShortWrite) << room;
  }
  // 41 bytes hold the container's 40-byte head but not its stream.
  Bytes block(41);
  CFixedMemStream sink(static_cast<void*>(block.data()), 41);
  EXPECT_EQ(writeEventContainer(sink, source.store, 1, 1), kRcShortWrite);
}

TEST(EventFile, ContainerRoundTrip) {
  Recorder source;
  source.addEvent(70001, 5);
  // The stream is 14 + 70031 + 33 = 70078 bytes, 2 above a multiple of 4, so the container needs 2
  // pad bytes.
  source.addEvent(3, 6);  // the stream length is not a multiple of 4
  const Bytes file = containerFile(source.store);
  const uint32_t length = source.store.committedEnd();
  ASSERT_NE(length % 4, 0u);
  EXPECT_EQ(u32At(file, 0), kTagEventsRaw);
  // The chunk length counts the 32 head bytes after the first 8, plus the padded stream: 70080 +
  // 32 = 70112.
  EXPECT_EQ(u32At(file, 4), paddedTo4(length) + 32);
  // The container stores the version as one byte followed by a zero byte, unlike the packed
  // header's 16-bit field.
  EXPECT_EQ(file[16], 43);
  EXPECT_EQ(file[17], 0);
  EXPECT_EQ(chunkU16(file.data() + 18), 0);
  EXPECT_EQ(chunkU16(file.data() + 20), 4);
  EXPECT_EQ(chunkU16(file.data() + 22), 58);
  EXPECT_EQ(u32At(file, 24), source.store.committedCount());
  EXPECT_EQ(u32At(file, 28), length);
  EXPECT_EQ(file.size(), 40 + paddedTo4(length));

  // Inside a native file, between other chunks.
  const Bytes before(12, 0xEE);
  // The container sits between 12 filler bytes and another chunk's 4-byte tag. This shows the
  // reader starts at the current position and stops at the end of its own chunk.
  const Bytes native = concat(concat(before, file), {'K', 'L', 'Y', 'R'});
  CFixedMemStream in(native.data(), int64_t(native.size()));
  ASSERT_EQ(in.seek(12, SeekOrigin::Begin), 12);
  Recorder target;
  ASSERT_EQ(readEventsFromNative(in, &target.store, nullProgress()), kRcOk);
  // The reader ends just past the container's padding, ahead of the next chunk.
  EXPECT_EQ(in.position(), int64_t(12 + file.size()));
  EXPECT_EQ(committed(target.store), committed(source.store));
  EXPECT_EQ(target.store.committedCount(), source.store.committedCount());
  EXPECT_EQ(target.store.streamVersion(), 43);

  // An empty recording travels as an empty container.
  Recorder empty;
  // A store with nothing committed still yields a bare 40-byte container, whereas writeEvents
  // refuses such a store with kRcNoEvents.
  const Bytes emptyFile = containerFile(empty.store);
  EXPECT_EQ(emptyFile.size(), 40u);
  // Target already holds the loaded stream. Reading the empty container empties it, yet the store
  // still reports data.
  ASSERT_EQ(readBytes(emptyFile, &target.store), kRcOk);
  EXPECT_EQ(target.store.writePosition(), 0u);
  EXPECT_TRUE(target.store.hasData());
}

TEST(EventFile, ModeStaysAsItWasBeforeLoading) {
  Recorder source;
  source.addEvent(10);
  const Bytes file = packedFile(source.store);
  // Loading replaces the stream but keeps whichever mode the store was in.
  for (EventMode mode : {EventMode::Idle, EventMode::Recording, EventMode::Replaying, EventMode::Sealed}) {
    Recorder target;
    target.store.setMode(mode);
    ASSERT_EQ(readBytes(file, &target.store), kRcOk);
    EXPECT_EQ(target.store.mode(), mode);
  }
}

// ---- Reader errors -------------------------------------------------------------------

struct BadFile {
  // The name only labels failure messages; code is what readEventsFromNative must return for file.
  const char* name;
  Bytes file;
  FileResult code;
};

// A stream that does not walk: a packet type the catalogue does not know.
Bytes unknownPacketContainer() {
  // A 40-byte container head with version 43, a chunk length of 32 + 4 and a stream length of 4.
  // The stream is the single packet whose type 0x63 the catalogue does not know.
  Bytes f(40, 0);
  putChunkU32(f.data(), kTagEventsRaw);
  putChunkU32(f.data() + 4, 32 + 4);
  f[16] = 43;
  putChunkU32(f.data() + 28, 4);
  f.insert(f.end(), {0x63, 0, 0, 0});
  return f;
}

std::vector<BadFile> badFiles() {
  Recorder source;
  // The stream is 14 + 70030 + 130 = 70174 bytes, so the file holds two blocks and the second
  // unpacks to 4638 bytes.
  source.addEvent(70000, 3);
  source.addEvent(100, 4);
  const Bytes good = packedFile(source.store);
  const Bytes container = containerFile(source.store);
  const auto blocks = blocksOf(good);
  const size_t second = blocks[1].at;
  std::vector<BadFile> cases;
  // Copies base, applies change to the copy and records the expected code. none leaves the bytes
  // as they are, for cases where only a cut matters.
  auto with = [&](const char* name, const Bytes& base, auto change, FileResult code) {
    Bytes f = base;
    change(f);
    cases.push_back({name, f, code});
  };
  auto none = [](Bytes&) {};

  cases.push_back({"empty", {}, kRcShortRead});
  // Each cut lands in a different part of the file, so each reading stage must notice the file
  // ending early.
  cases.push_back({"cut in the first 40 bytes", Bytes(good.begin(), good.begin() + 39), kRcShortRead});
  cases.push_back({"cut in the header", Bytes(good.begin(), good.begin() + 50), kRcShortRead});
  cases.push_back({"cut in a block head", Bytes(good.begin(), good.begin() + second + 10), kRcShortRead});
  cases.push_back({"cut in packed data", Bytes(good.begin(), good.end() - 5), kRcShortRead});
  cases.push_back({"thumbnail, then nothing", fakeThumbnail(), kRcShortRead});
  // The header's version is refused before any block is read.
  with("version 44", Bytes(good.begin(), good.begin() + 56), [](Bytes& f) { setU16(f, 16, 44); }, kRcVersion);
  with("container version 44", container, [](Bytes& f) { f[16] = 44; }, kRcVersion);
  // A container whose reserved word is not zero is refused with a code of its own.
  with("container reserved word 1", container, [](Bytes& f) { setU16(f, 18, 1); }, kRcPictureKind);
  // Changes the last byte of the file's tag.
  with("foreign tag", good, [](Bytes& f) { f[3] = 'X'; }, kRcWrongTag);
  with("foreign block tag", good, [&](Bytes& f) { f[second] = 'X'; }, kRcWrongTag);
  cases.push_back({"thumbnail, then a foreign chunk", concat(fakeThumbnail(), Bytes(40, 'Q')), kRcWrongTag});
  // The packed header's length field must be exactly 48.
  with("header length 40", good, [](Bytes& f) { setU32(f, 4, 40); }, kRcHeaderSize);
  // The chunk length is one byte too small to hold the declared stream.
  with("container shorter than its stream", container,
       [&](Bytes& f) { setU32(f, 4, 32 + source.store.committedEnd() - 1); }, kRcHeaderSize);
  with("container length field below 32", container, [](Bytes& f) { setU32(f, 4, 8); }, kRcHeaderSize);
  {
    Bytes t = fakeThumbnail();
    // A thumbnail length of 20 cannot hold the 40 bytes of description.
    setU32(t, 4, 20);
    cases.push_back({"thumbnail chunk too small", concat(t, good), kRcHeaderSize});
  }
  // Cutting 20 bytes leaves less stream than the container declares.
  with("container stream cut", Bytes(container.begin(), container.end() - 20), none, kRcStreamShort);
  // The header claims zero blocks.
  with("no blocks", good, [](Bytes& f) { setU32(f, 40, 0); }, kRcNoEvents);
  with("other segment size", good, [](Bytes& f) { setU32(f, 44, 32768); }, kRcSegmentSize);
  // Flips a byte 6 bytes into the second block's packed data, past the 28-byte block head, so the
  // block no longer unpacks to its declared length.
  with("corrupt packed data", good, [&](Bytes& f) { f[second + 28 + 6] ^= 0x55; }, kRcUnpackedLength);
  {
    // A block that claims a full segment but packs fewer bytes.
    Bytes f(good.begin(), good.begin() + second);
    const Bytes few(100, 0);
    std::vector<uint8_t> packed;
    const uint64_t p = compressToMemory(few.data(), few.size(), packed);
    // Keeps the header and the first block, then appends a hand-made second block. Its head claims
    // offset 65536 and the real unpacked length, but its data expands to only 100 bytes.
    Bytes head(28, 0);
    putChunkU32(head.data(), kTagEventBlock);
    putChunkU32(head.data() + 4, uint32_t(20 + paddedTo4(p)));
    putChunkU32(head.data() + 8, 65536);
    putChunkU32(head.data() + 12, blocks[1].unpacked);
    putChunkU32(head.data() + 16, uint32_t(p));
    f = concat(concat(f, head), packed);
    // Pads the packed data to a multiple of 4 with zeros, as the writer does.
    f.resize(f.size() + paddedTo4(p) - p, 0);
    cases.push_back({"block unpacks short", f, kRcUnpackedLength});
  }
  // The 70174-byte stream needs two blocks, but the header claims three.
  with("block count above the stream's", good, [](Bytes& f) { setU32(f, 40, 3); }, kRcBadEventBlock);
  with("block count of 4 GB", good, [](Bytes& f) { setU32(f, 40, 0xFFFFFFFFu); }, kRcBadEventBlock);
  // A block count of 65536 is ceil(0xFFFFFFFF / 65536), so the count is consistent with the
  // declared length on its own.
  with("stream of 4 GB", good, [](Bytes& f) {
    setU32(f, 28, 0xFFFFFFFFu);
    setU32(f, 40, 65536);
  }, kRcBadEventBlock);
  // The second block's offset becomes 65535 instead of 65536.
  with("block at the wrong offset", good, [&](Bytes& f) { setU32(f, second + 8, 65535); }, kRcBadEventBlock);
  // A stream length of 65586 still means two blocks, but the last would then unpack to 50 bytes,
  // not 4638.
  with("block unpacked length other than the segment's", good, [&](Bytes& f) { setU32(f, 28, 65536 + 50); },
       kRcBadEventBlock);
  // A length field of 4 is below the 20 bytes of block head that follow the first 8.
  with("block length field below 20", good, [&](Bytes& f) { setU32(f, second + 4, 4); }, kRcBadEventBlock);
  // paddedTo4(packed) is always below packed + 4, so the claimed data would run past the block's
  // end.
  with("packed length past the block", good, [&](Bytes& f) { setU32(f, second + 16, blocks[1].packed + 4); },
       kRcBadEventBlock);
  cases.push_back({"stream that does not walk", unknownPacketContainer(), kRcBadEventBlock});
  {
    // A whole packed file around the same unwalkable stream.
    Bytes stream = {0x63, 0, 0, 0};
    std::vector<uint8_t> packed;
    const uint64_t p = compressToMemory(stream.data(), stream.size(), packed);
    // Width, height, version and reserved word stay zero; only the fields the block walk needs are
    // set.
    Bytes f(56, 0);
    putChunkU32(f.data(), kTagEventsPacked);
    putChunkU32(f.data() + 4, 48);
    putChunkU32(f.data() + 28, 4);
    putChunkU32(f.data() + 40, 1);
    putChunkU32(f.data() + 44, 65536);
    Bytes head(28, 0);
    putChunkU32(head.data(), kTagEventBlock);
    putChunkU32(head.data() + 4, uint32_t(20 + paddedTo4(p)));
    putChunkU32(head.data() + 12, 4);
    putChunkU32(head.data() + 16, uint32_t(p));
    f = concat(concat(f, head), packed);
    f.resize(f.size() + paddedTo4(p) - p, 0);
    cases.push_back({"packed stream that does not walk", f, kRcBadEventBlock});
  }
  return cases;
}

TEST(EventFileReader, EveryErrorLeavesTheRecorderAsItWas) {
  for (const BadFile& c : badFiles()) {
    Recorder target;
    target.addEvent(300, 8);
    ASSERT_TRUE(target.store.undoEvent());  // with an undone event to redo
    // Target holds an undone event, so the check on redoCount shows a failed read keeps the redo
    // list too.
    const StoreState before(target.store);
    CFixedMemStream in(c.file.data(), int64_t(c.file.size()));
    EXPECT_EQ(readEventsFromNative(in, &target.store, nullProgress()), c.code) << c.name;
    // On every failure the reader seeks back to where it started.
    EXPECT_EQ(in.position(), 0) << c.name;
    EXPECT_TRUE(StoreState(target.store) == before) << c.name;
    EXPECT_EQ(target.store.redoCount(), 1) << c.name;
  }
}

TEST(EventFileReader, RecorderThatCannotTakeTheStream) {
  Recorder source;
  source.addEvent(10);
  for (const Bytes& file : {packedFile(source.store), containerFile(source.store)}) {
    // Both forms of file are refused when there is no store at all.
    EXPECT_EQ(readBytes(file, nullptr), kRcNoRecorder);
    CEventMngr unprepared(nullptr);  // never set up: no event index
    EXPECT_EQ(readBytes(file, &unprepared), kRcNoRecorder);
  }
}

TEST(EventFileReader, WorkBufferThatCannotBeHad) {
  Recorder source;
  source.addEvent(10);
  const Bytes file = packedFile(source.store);
  Recorder target;
  const StoreState before(target.store);
  // A hook that returns true fails every allocation. It is put back before the state is compared,
  // so the comparison's own allocations go ahead.
  AllocFailHook previous = setAllocFailHook([](size_t) { return true; });
  EXPECT_EQ(readBytes(file, &target.store), kRcOutOfMemory);
  setAllocFailHook(previous);
  EXPECT_TRUE(StoreState(target.store) == before);
}

// A packed file whose header declares a stream of `length` bytes and which
// holds the given segments, each packed as one block.
Bytes packedFileOf(uint32_t length, const std::vector<Bytes>& segments) {
  // Width, height, version and reserved word stay zero. Block offsets advance by each segment's
  // size.
  Bytes f(56, 0);
  putChunkU32(f.data(), kTagEventsPacked);
  putChunkU32(f.data() + 4, 48);
  putChunkU32(f.data() + 28, length);
  // Worked in 64 bits so the rounding add cannot wrap near 0xFFFFFFFF. For 65535 * 65536 it gives
  // 65535 blocks.
  putChunkU32(f.data() + 40, uint32_t((uint64_t{length} + 65535) / 65536));
  putChunkU32(f.data() + 44, 65536);
  uint32_t offset = 0;
  for (const Bytes& segment : segments) {
    std::vector<uint8_t> packed;
    const uint64_t p = compressToMemory(segment.data(), segment.size(), packed);
    Bytes head(28, 0);
    putChunkU32(head.data(), kTagEventBlock);
    putChunkU32(head.data() + 4, uint32_t(20 + paddedTo4(p)));
    putChunkU32(head.data() + 8, offset);
    putChunkU32(head.data() + 12, uint32_t(segment.size()));
    putChunkU32(head.data() + 16, uint32_t(p));
    f = concat(concat(f, head), packed);
    f.resize(f.size() + paddedTo4(p) - p, 0);
    offset += uint32_t(segment.size());
  }
  return f;
}

// Counts the work blocks a read takes: one for unpacking, one per packed block read.
struct WorkBlockCounter {
  int count = 0;
  AllocFailHook previous;
  WorkBlockCounter() {
    // The hook captures this, so the counter must stay where it is while installed. Returning
    // false lets each allocation go ahead, and the destructor puts back the previous hook.
    previous = setAllocFailHook([this](size_t) {
      ++count;
      return false;
    });
  }
  ~WorkBlockCounter() { setAllocFailHook(previous); }
};

TEST(EventFileReader, ABombIsRefusedBeforeItsBlocksAreExpanded) {
  // Segments of one unknown packet type pack to a few bytes each.
  const Bytes unwalkable(65536, 0x63);
  struct Case {
    const char* name;
    Bytes file;
    FileResult code;
    int mostWorkBlocks;
  };
  // In the first case the header declares 65535 blocks in a file of 200, so the count must be
  // weighed against the remaining file before anything is unpacked. In the second the stream
  // breaks at its first packet, allowing the unpack buffer plus one block.
  const Case cases[] = {
      // A header that declares 4 GB in a file that holds 200 tiny blocks:
      // the declared blocks cannot fit in what is left of the file.
      {"declares more blocks than the file can hold", packedFileOf(65535u * 65536u, std::vector<Bytes>(200, unwalkable)),
       kRcShortRead, 1},
      // Every block is there, but the stream breaks in the first one.
      {"stream breaks in its first block", packedFileOf(200u * 65536u, std::vector<Bytes>(200, unwalkable)),
       kRcBadEventBlock, 2},
  };
  for (const Case& c : cases) {
    Recorder target;
    const StoreState before(target.store);
    WorkBlockCounter blocks;
    CFixedMemStream in(c.file.data(), int64_t(c.file.size()));
    EXPECT_EQ(readEventsFromNative(in, &target.store, nullProgress()), c.code) << c.name;
    // The number of allocations bounds how far the read went before it stopped.
    EXPECT_LE(blocks.count, c.mostWorkBlocks) << c.name;
    EXPECT_EQ(in.position(), 0) << c.name;
    EXPECT_TRUE(StoreState(target.store) == before) << c.name;
  }
}

// A segment filled with one packet of n bytes over and over (the rest zeros).
Bytes repeatedPacket(const Bytes& packet, size_t bytes = 65536) {
  Bytes b;
  while (b.size() + packet.size() <= bytes) b.insert(b.end(), packet.begin(), packet.end());
  // A 206-byte packet, for example, fits 318 times for 65508 bytes, and the last 28 bytes stay
  // zero.
  b.resize(bytes, 0);
  return b;
}

// Streams the size rule walks but no recorder writes: each is refused at the
// first block that shows it, before the rest of the file is unpacked.
TEST(EventFileReader, WhatNoRecorderWritesIsRefusedWhereItIsMet) {
  constexpr uint32_t kBlocks = 200;
  const Bytes zeros(65536, 0);
  // A packet whose declared body runs to the end of the declared stream.
  auto longPacket = [&](Bytes head) {
    std::vector<Bytes> segments(kBlocks, zeros);
    // Only the first segment's start carries the head; every other byte of the 200 segments is
    // zero.
    std::copy(head.begin(), head.end(), segments[0].begin());
    return segments;
  };
  Bytes data = {kPktData, 5, 0, 0, 0, 0};
  // 200 * 65536 - 6 = 13107194, so the body would end exactly at the end of the declared stream.
  writeLE32(data.data() + 2, kBlocks * 65536u - 6);
  Bytes image(24, 0);
  image[0] = kPktLayerImage;
  // The image length field sits at offset 12 of the image head, which starts after the 2-byte
  // packet head.
  writeLE32(image.data() + 2 + 12, 0xFFFFFF00u);
  Bytes bigNib(2 + 40, 0);
  bigNib[0] = kPktState;
  bigNib[1] = kStateNib;
  // The size field sits at offset 36 of the nib state body.
  writeLE32(bigNib.data() + 2 + 36, 0xFFFFFF00u);
  struct Case {
    const char* name;
    std::vector<Bytes> segments;
  };
  // Each repeated packet of two bytes fills a segment 32768 times over.
  const Case cases[] = {
      {"a data packet as long as the stream", longPacket(data)},
      {"an image larger than the largest image", longPacket(image)},
      {"a nib larger than the largest tile", longPacket(bigNib)},
      {"point chunks of no points", std::vector<Bytes>(kBlocks, repeatedPacket({kPktStrokePoints, 0}))},
      {"last chunks of no points", std::vector<Bytes>(kBlocks, repeatedPacket({kPktStrokeLast, 0}))},
      {"point chunks of 17 points", std::vector<Bytes>(kBlocks, repeatedPacket(Bytes(2 + 17 * 12, 17)))},
      {"reset points without end", std::vector<Bytes>(kBlocks, repeatedPacket({kPktDocument, kDocReset}))},
      {"state without a command", std::vector<Bytes>(kBlocks, repeatedPacket({kPktState, 12, 1, 0}))},
  };
  for (const Case& c : cases) {
    Recorder target;
    const StoreState before(target.store);
    const Bytes file = packedFileOf(kBlocks * 65536u, c.segments);
    WorkBlockCounter blocks;
    CFixedMemStream in(file.data(), int64_t(file.size()));
    EXPECT_EQ(readEventsFromNative(in, &target.store, nullProgress()), kRcBadEventBlock) << c.name;
    // The unpacking buffer and the first block, or the second where a
    // packet's length field lies past the first.
    EXPECT_LE(blocks.count, 3) << c.name;
    EXPECT_TRUE(StoreState(target.store) == before) << c.name;
  }

  // The unpacked container is screened the same way.
  Bytes container(40, 0);
  // 2000 two-byte stroke point packets in 4000 bytes, with no points in any of them.
  const Bytes idle = repeatedPacket({kPktStrokePoints, 0}, 4000);
  putChunkU32(container.data(), kTagEventsRaw);
  putChunkU32(container.data() + 4, 32 + uint32_t(idle.size()));
  container[16] = 43;
  putChunkU32(container.data() + 28, uint32_t(idle.size()));
  Recorder target;
  // A container holding that idle stream is refused too, without going through blocks.
  EXPECT_EQ(readBytes(concat(container, idle), &target.store), kRcBadEventBlock);
}

// Up to the limit, reset points and state packets are what a recording holds
// where a file was opened and saved again and again without a stroke.
TEST(EventFileReader, IdlePacketsUpToTheLimitAreRead) {
  // Exactly kMostIdlePackets reset packets closed by one layer command read fine; the stream is 2
  // * kMostIdlePackets + 6 bytes.
  Bytes stream;
  for (uint32_t i = 0; i < kMostIdlePackets; ++i)
    stream.insert(stream.end(), {kPktDocument, kDocReset});
  stream.insert(stream.end(), {kPktLayer, 1, 0, 0, 0, 0});
  Recorder target;
  EXPECT_EQ(readBytes(packedFileOf(uint32_t(stream.size()), {stream}), &target.store), kRcOk);
  // One more reset packet at the front goes past the limit and is refused.
  stream.insert(stream.begin(), {kPktDocument, kDocReset});
  EXPECT_EQ(readBytes(packedFileOf(uint32_t(stream.size()), {stream}), &target.store), kRcBadEventBlock);
}

TEST(EventFileReader, AFlatPicturePacksFarAndStillReads) {
  // A recording that holds a picture of one colour (a document opened from a
  // flat image) packs each segment to a few bytes, over a thousand times: it
  // is what the recorder wrote and must open again.
  Recorder source;
  const Bytes flat(200u * 65536u, 0x7F);
  uint8_t head[22] = {};
  // The image head declares 200 * 65536 = 13107200 bytes of payload.
  writeLE32(head + 12, uint32_t(flat.size()));
  const uint8_t body[4] = {};
  ASSERT_TRUE(source.store.writePacketOpen(kPktLayerImage, 0, uint32_t(flat.size()), flat.data(), 22, head));
  ASSERT_TRUE(source.store.writePacket(kPktLayer, 1, 0, nullptr, 4, body));
  const Bytes file = packedFile(source.store);
  // The file is under a thousandth of the picture's size, so the reader cannot refuse files on
  // packing ratio alone.
  ASSERT_LT(file.size() * 1000, flat.size());
  Recorder target;
  EXPECT_EQ(readBytes(file, &target.store), kRcOk);
  EXPECT_EQ(committed(target.store), committed(source.store));
}

TEST(EventFileReader, AStreamWhosePacketsCrossBlocksIsReadWhole) {
  // One image packet longer than two segments: the walk of each block must
  // wait for the packet's end in a later block.
  Recorder source;
  // The stream is 14 + 140030 + 40 = 140084 bytes, past two segments, so it takes three blocks.
  source.addEvent(140000, 5);
  source.addEvent(10, 6);
  const Bytes file = packedFile(source.store);
  ASSERT_EQ(blocksOf(file).size(), 3u);
  Recorder target;
  EXPECT_EQ(readBytes(file, &target.store), kRcOk);
  EXPECT_EQ(committed(target.store), committed(source.store));
}

// ---- Files and the save routine ----------------------------------------------------

class RecordingProgress final : public IProgress {
 public:
  struct Log {
    std::string title, text;
    int64_t total = 0, steps = 0;
  };
  // Log is only referenced; it belongs to the service's logs vector.
  explicit RecordingProgress(Log& log) : log_(log) {}
  void setCaption(const std::string&) override {}
  void setTitle(const std::string& t) override { log_.title = t; }
  void setText(const std::string& t) override { log_.text = t; }
  // Only the total is kept; the second argument is ignored.
  void setTotal(int64_t total, int64_t) override { log_.total = total; }
  // Steps add up, so the log shows the sum of every step taken.
  void step(int64_t n) override { log_.steps += n; }
  void setPosition(int64_t) override {}

 private:
  Log& log_;
};

class RecordingProgressService final : public ProgressService {
 public:
  std::unique_ptr<IProgress> showProgress(int64_t total, const std::string& title,
                                          const std::string& message) override {
    // A new log starts with no steps taken.
    logs.push_back({title, message, total, 0});
    return std::make_unique<RecordingProgress>(logs.back());
  }
  std::vector<RecordingProgress::Log> logs;  // reserved so that pointers hold
  // Reserving 16 lets up to 16 dialogs be shown before a push_back reallocates and leaves the
  // earlier RecordingProgress objects pointing at moved logs.
  RecordingProgressService() { logs.reserve(16); }
};

class FakeDocument final : public EventDocument {
 public:
  // May return null, as OnlyWhileRecording sets it.
  CEventMngr* eventStore() override { return store; }
  uint32_t eventImageWidth() const override { return 800; }
  uint32_t eventImageHeight() const override { return 600; }
  // Counts calls so the save test can check that the redo list is cleared once.
  void clearRedoList() override {
    ++redoCleared;
    if (store) (void)store->discardRedo();  // none to drop is fine
  }
  // With a failure code set, 4 bytes are written before failing, so the test can see the save
  // routine removes a partly written thumbnail.
  FileResult writeThumbnailChunk(CStream& stream) override {
    if (thumbnailCode != kRcOk) {
      (void)stream.write("KTNL", 4);  // a partial chunk that must not reach the file
      return thumbnailCode;
    }
    const Bytes t = fakeThumbnail();
    return stream.writeExact(t.data(), int64_t(t.size())) ? kRcOk : kRcShortWrite;
  }

  CEventMngr* store = nullptr;
  FileResult thumbnailCode = kRcOk;
  int redoCleared = 0;
};

class EventFileSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the process id and the test name, keeping separate runs apart. Any leftover
    // directory from an earlier run is removed first.
    dir = fs::temp_directory_path() / ("pg_event_file_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    document.store = &recorder.store;
    // The recording service is installed for each test and the previous one kept for TearDown to
    // restore.
    previousProgress = setProgressService(&progress);
  }
  void TearDown() override {
    setProgressService(previousProgress);
    fs::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  static Bytes fileBytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Counts entries, so tests can see that no temporary file is left beside the saved one.
  size_t filesInDir() const { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

  fs::path dir;
  Recorder recorder;
  FakeDocument document;
  RecordingProgressService progress;
  ProgressService* previousProgress = nullptr;
  RecordingMessageService messages;
  // Declared after messages, so messages is built before the installer and outlives it.
  ScopedMessageService installMessages{messages};
};

TEST_F(EventFileSave, SavesSealedAndGoesOnRecording) {
  // Three events with one undone: the committed stream is 14 + 80030 + 40 = 80084 bytes, and one
  // event stays redoable.
  recorder.addEvent(80000, 1);
  recorder.addEvent(10, 2);
  recorder.addEvent(10, 3);
  ASSERT_TRUE(recorder.store.undoEvent());
  const Bytes before = committed(recorder.store);
  const std::string file = path("rec.ke4");

  // true asks for a thumbnail chunk ahead of the events.
  SEventSaveResult r = saveEventFile(file, document, true);
  EXPECT_TRUE(r.complete());
  // Saving clears the redo list exactly once.
  EXPECT_EQ(document.redoCleared, 1);
  EXPECT_TRUE(recorder.store.isRecording());
  // The live store does not get the seal packet; only the saved stream does.
  EXPECT_EQ(committed(recorder.store), before);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(filesInDir(), 1u);  // no temporary left behind

  const Bytes saved = fileBytes(file);
  const Bytes thumb = fakeThumbnail();
  // The thumbnail comes first, and the header starts at thumb.size().
  ASSERT_GT(saved.size(), thumb.size() + 56);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + thumb.size()), thumb);
  EXPECT_EQ(u32At(saved, thumb.size() + 8), 800u);
  EXPECT_EQ(chunkU16(saved.data() + thumb.size() + 16), 43);
  EXPECT_EQ(chunkU16(saved.data() + thumb.size() + 18), 0);

  ASSERT_EQ(progress.logs.size(), 1u);
  EXPECT_EQ(progress.logs[0].title, "イベント保存中 (rec.ke4)");
  EXPECT_EQ(progress.logs[0].text, "イベントデータを保存しています...");
  // The total is one more than the two blocks of the 80084-byte stream, and every step is taken.
  EXPECT_EQ(progress.logs[0].total, 2 + 1);
  EXPECT_EQ(progress.logs[0].steps, 3);

  // The saved stream is the sealed one.
  Recorder target;
  EXPECT_EQ(readEventFile(file, &target.store), kRcOk);
  Bytes sealed = before;
  // The saved stream ends with a two-byte seal packet, which counts as one more event.
  sealed.insert(sealed.end(), {kPktDocument, kDocSeal});
  EXPECT_EQ(committed(target.store), sealed);
  EXPECT_EQ(target.store.committedCount(), recorder.store.committedCount() + 1);
  ASSERT_EQ(progress.logs.size(), 2u);
  EXPECT_EQ(progress.logs[1].title, "イベントロード中 (rec.ke4)");
  EXPECT_EQ(progress.logs[1].text, "イベントデータをロードしています...");
  // When loading, the total is the file's block count of 2.
  EXPECT_EQ(progress.logs[1].total, 2);
  EXPECT_EQ(progress.logs[1].steps, 2);

  uint32_t w = 0, h = 0;
  int64_t thumbnailAt = -1;
  // The callback gets the stream at the thumbnail's start, offset 0, while width and height come
  // from the header behind it.
  EXPECT_EQ(readEventFileHeader(file, [&](CStream& s) { thumbnailAt = s.position(); }, w, h), kRcOk);
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 600u);
  EXPECT_EQ(thumbnailAt, 0);
}

TEST_F(EventFileSave, CallersReservedWordAndVersion) {
  recorder.addEvent(10);
  const std::string file = path("batch.ke4");
  // false leaves out the thumbnail, so the header starts at offset 0; 513 and 30 are the reserved
  // word and version.
  ASSERT_TRUE(saveEventFile(file, document, false, 513, 30).complete());
  const Bytes saved = fileBytes(file);
  EXPECT_EQ(u32At(saved, 0), kTagEventsPacked);
  EXPECT_EQ(chunkU16(saved.data() + 16), 30);
  EXPECT_EQ(chunkU16(saved.data() + 18), 513);
  Recorder target;
  ASSERT_EQ(readEventFile(file, &target.store), kRcOk);
  EXPECT_EQ(target.store.streamVersion(), 30);
  EXPECT_EQ(target.store.reservedWord(), 513);

  // Values out of range stand for none given.
  ASSERT_TRUE(saveEventFile(file, document, false, 70000, 44).complete());
  const Bytes again = fileBytes(file);
  EXPECT_EQ(chunkU16(again.data() + 16), 43);
  EXPECT_EQ(chunkU16(again.data() + 18), 0);
}

TEST_F(EventFileSave, ContainerForm) {
  recorder.addEvent(10);
  const std::string file = path("rec.ke4");
  // A sixth argument of false picks the raw container instead of packed blocks.
  ASSERT_TRUE(saveEventFile(file, document, false, -1, -1, false).complete());
  const Bytes saved = fileBytes(file);
  EXPECT_EQ(u32At(saved, 0), kTagEventsRaw);
  Recorder target;
  EXPECT_EQ(readEventFile(file, &target.store), kRcOk);
  Bytes sealed = committed(recorder.store);
  sealed.insert(sealed.end(), {kPktDocument, kDocSeal});
  EXPECT_EQ(committed(target.store), sealed);
}

TEST_F(EventFileSave, FailedThumbnailLeavesNothingOfItself) {
  recorder.addEvent(10);
  document.thumbnailCode = kRcOutOfMemory;
  const std::string file = path("rec.ke4");
  SEventSaveResult r = saveEventFile(file, document, true);
  // The events are saved though the thumbnail failed; complete needs both to succeed.
  EXPECT_TRUE(r.saved());
  EXPECT_FALSE(r.complete());
  EXPECT_EQ(r.thumbnail, kRcOutOfMemory);
  // The partly written thumbnail is gone: the file starts with the packed header's tag.
  EXPECT_EQ(u32At(fileBytes(file), 0), kTagEventsPacked);
}

TEST_F(EventFileSave, FailedSaveKeepsTheOldFile) {
  const std::string file = path("rec.ke4");
  { std::ofstream(file, std::ios::binary) << "an older recording"; }
  // Nothing committed: the version item is still open. Nothing is sealed or
  // written then.
  SEventSaveResult r = saveEventFile(file, document, true);
  // Nothing is committed yet, so the save is refused before anything is written.
  EXPECT_EQ(r.events, kRcNoEvents);
  EXPECT_FALSE(r.saved());
  // The old file keeps its contents byte for byte.
  EXPECT_EQ(fileBytes(file), Bytes({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'r', 'e', 'c', 'o', 'r', 'd', 'i',
                                    'n', 'g'}));
  // Only the old file remains; no temporary is left.
  EXPECT_EQ(filesInDir(), 1u);
  EXPECT_TRUE(recorder.store.isRecording());
  // No seal is appended when there is nothing to save.
  EXPECT_EQ(recorder.store.committedEnd(), 0u);

  recorder.addEvent(10);
  // A directory that does not exist gives kRcCannotCreate, and recording goes on.
  EXPECT_EQ(saveEventFile(path("missing/rec.ke4"), document, false).events, kRcCannotCreate);
  EXPECT_TRUE(recorder.store.isRecording());
}

TEST_F(EventFileSave, OnlyWhileRecording) {
  recorder.addEvent(10);
  // A store that is replaying is refused as if there were none.
  recorder.store.setMode(EventMode::Replaying);
  EXPECT_EQ(saveEventFile(path("rec.ke4"), document, false).events, kRcNoRecorder);
  document.store = nullptr;
  EXPECT_EQ(saveEventFile(path("rec.ke4"), document, false).events, kRcNoRecorder);
  // Neither refused call created a file.
  EXPECT_EQ(filesInDir(), 0u);
}

TEST_F(EventFileSave, FileErrors) {
  Recorder target;
  EXPECT_EQ(readEventFile(path("none.ke4"), &target.store), kRcFileMissing);
  // A directory exists but cannot be opened as a file.
  EXPECT_EQ(readEventFile(dir.string(), &target.store), kRcCannotOpen);
  uint32_t w = 0, h = 0;
  EXPECT_EQ(readEventFileHeader(path("none.ke4"), {}, w, h), kRcFileMissing);
  EXPECT_EQ(readEventFileHeader(dir.string(), {}, w, h), kRcCannotOpen);
  { std::ofstream(path("short.ke4"), std::ios::binary) << "KEVP"; }
  // Four bytes are shorter than any header, for both readers.
  EXPECT_EQ(readEventFileHeader(path("short.ke4"), {}, w, h), kRcShortRead);
  EXPECT_EQ(readEventFile(path("short.ke4"), &target.store), kRcShortRead);
}

// ---- Progress ----------------------------------------------------------------------

TEST(ProgressCounter, PercentOfTheTotal) {
  struct Case {
    int64_t total;
    int64_t position;
    int percent;
  };
  // The percent is the floor of position * 100 / total, held between 0 and 100: 1 of 3 gives 33, 7
  // of 3 gives 100 and -5 gives 0. 2^61 of 2^62 gives 50 only if the product is not worked in
  // plain int64, where 2^61 * 100 would overflow.
  const Case cases[] = {
      {0, 1, 100},  // a total of 0 counts as 1
      {3, 1, 33},  {3, 2, 66},  {3, 3, 100}, {3, 7, 100},
      {1, 0, 0},   {int64_t(1) << 62, int64_t(1) << 61, 50},
      {10, -5, 0},
  };
  for (const Case& c : cases) {
    CProgressCounter p;
    p.setTotal(c.total, 0);
    p.step(c.position);
    EXPECT_EQ(p.percent(), c.percent) << c.total << " " << c.position;
    // The total is never below 1, even when 0 was set.
    EXPECT_GE(p.total(), 1);
  }
}

TEST(ProgressCounter, WithoutAServiceNothingIsShown) {
  ProgressService* previous = setProgressService(nullptr);
  // Without a service, showProgressDlg still returns an object, and the calls on it return
  // normally.
  auto p = showProgressDlg(5, "title", "text");
  ASSERT_NE(p, nullptr);
  p->step(3);
  p->setText("more");
  setProgressService(previous);
}

}  // namespace
}  // namespace pg
