#pragma once
// The file a native document is written to: a temporary file beside the
// target, renamed over it only when the writer finishes with the file whole,
// so that a failed save leaves the old file as it was. Unlike a plain file
// stream it starts writing what it was given to the disk while the rest is
// still being packed, and it hands the system many writes at once: a system
// call costs far more than the copy of the few kilobytes of a tile block
// (ten times the copy in a virtual machine), so small writes are gathered
// and the blocks a save keeps are written from their own memory, many in
// one call. A write may therefore land only at the next flush(): the writer
// flushes at the end of each item, so that a failure is told for the item
// whose bytes did not land.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"
#include "platform/file_io.h"

namespace pg {

class CNativeOutputFile final : public CStream {
 public:
  // Creates the temporary file beside target; nullptr when it cannot be made
  // (or target names a folder).
  [[nodiscard]] static std::unique_ptr<CNativeOutputFile> create(const std::string& target);
  // Removes the temporary file unless finish() renamed it.
  ~CNativeOutputFile() override;

  // Nothing is read back.
  [[nodiscard]] int64_t read(void*, int64_t) override { return 0; }
  [[nodiscard]] int64_t write(const void* buffer, int64_t count) override;
  [[nodiscard]] int64_t seek(int64_t offset, SeekOrigin origin) override;
  [[nodiscard]] int64_t position() const override { return position_; }
  [[nodiscard]] int64_t size() const override { return size_; }

  // Writes count bytes of memory that holder keeps alive and unchanged
  // until the next flush (or the file's end), without copying them. False
  // when they cannot land (the file already failed).
  [[nodiscard]] bool writeHeld(const void* data, int64_t count, std::shared_ptr<const void> holder);
  // Hands everything written so far to the system; false when any of it did
  // not land (the file has then failed).
  [[nodiscard]] bool flush();

  // A write or seek failed: the file cannot be trusted any more.
  [[nodiscard]] bool failed() const { return failed_; }

  // With ok and no failure: writes what is left, makes the file durable and
  // renames it over the target. Otherwise removes it. Answers whether the
  // target was replaced. The replaced file's storage is given back on a
  // thread of its own.
  [[nodiscard]] bool finish(bool ok);

  // Writes are handed to the system once this many bytes wait, or as many
  // pieces as one system call takes.
  static constexpr int64_t kFlushBytes = int64_t{2} << 20;
  static constexpr size_t kMaxPieces = kMaxWritePieces;
  // Bytes written through write() are copied to wait for the flush, up to
  // this many a write (larger writes go out at once), in a buffer this large.
  static constexpr int64_t kCopyMaxBytes = int64_t{256} << 10;
  static constexpr int64_t kStageBytes = int64_t{1} << 20;

 private:
  CNativeOutputFile(int fd, std::string target, std::string temporary);
  // Whether the queue has its room (taken once, for kMaxPieces).
  [[nodiscard]] bool haveRoom();
  // Queues a piece (haveRoom() first); false when the file cannot take more.
  [[nodiscard]] bool queue(const void* data, int64_t count);
  // Counts bytes queued or written at the position.
  void advance(int64_t count);
  // Asks the system to start writing the stretch written since the last
  // such request to the disk once it is long enough.
  void startWriteBack();
  // Where the descriptor stands, the queue going there: everything before
  // the queued bytes has landed (exact while the file has not failed; a
  // failed write is never followed by another).
  int64_t descriptorPosition() const { return position_ - queued_; }
  static constexpr int64_t kWriteBackStretch = int64_t{16} << 20;
  int fd_;
  std::string target_;
  std::string temporary_;
  int64_t position_ = 0;   // where the next byte goes, queued bytes counted
  int64_t size_ = 0;
  int64_t writeBackFrom_ = 0;
  std::vector<SWritePiece> pieces_;                // waiting for the flush
  std::vector<std::shared_ptr<const void>> held_;  // what keeps their memory
  int64_t queued_ = 0;                              // their bytes
  std::unique_ptr<uint8_t[]> stage_;                // copies of small writes
  int64_t staged_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace pg
