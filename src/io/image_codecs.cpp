// File helpers, the BMP writer, and the choice of decoder by extension.
#include "io/image_codecs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "core/chunk_head.h"
#include "core/kept_slot.h"
#include "core/limits.h"
#include "core/streams.h"
#include "io/file_kinds.h"
#include "platform/file_io.h"

namespace pg {

namespace {

// The file opened for reading, or the code that says why it cannot be.
[[nodiscard]] FileResult openForReading(const std::string& path, std::unique_ptr<CFileStream>& file) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? kRcFileMissing : kRcCannotOpen;
  if (S_ISDIR(st.st_mode)) return kRcCannotOpen;
  file = CFileStream::open(path, CFileStream::Mode::Read);
  return file ? kRcOk : kRcCannotOpen;
}

}  // namespace

FileResult readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::unique_ptr<CFileStream> file;
  if (const FileResult rc = openForReading(path, file); rc != kRcOk) return rc;
  const int64_t size = file->size();
  if (size < 0) return kRcCannotOpen;
  if (size > kMaxImageFileBytes) return kRcTooLarge;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
  if (size > 0 && !file->readExact(bytes.data(), size)) return kRcShortRead;
  return kRcOk;
}

FileResult writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return kRcNothing;
  std::unique_ptr<CFileStream> file = CFileStream::open(path, CFileStream::Mode::Create);
  if (!file) return kRcCannotCreate;
  const auto n = static_cast<int64_t>(bytes.size());
  if (file->write(bytes.data(), n) != n) {
    file->discard();
    return kRcShortWrite;
  }
  return file->commit() ? kRcOk : kRcShortWrite;
}

namespace {

// The bytes of the last picture file read, kept for the next read: memory
// new to the process costs a fault on every page at its first touch (on a
// virtual machine 10-50 ms for a 2 MB photo, as long as its decode), while a
// buffer used before holds its pages. One buffer, up to kKeptFileBytes.
constexpr size_t kKeptFileBytes = size_t{32} << 20;

using FileBytes = std::vector<uint8_t>;

CKeptSlot<FileBytes>& keptFileBytes() {
  static CKeptSlot<FileBytes> slot;
  return slot;
}

// A buffer holding the kept one's memory while it lives (several reads at
// once each get one; the largest back is kept).
class CFileBuffer {
 public:
  CFileBuffer() : bytes(keptFileBytes().take()) {}
  ~CFileBuffer() {
    if (bytes.capacity() > kKeptFileBytes) return;
    bytes.clear();
    keptFileBytes().offer(bytes, [](const FileBytes& b, const FileBytes& kept) { return kept.capacity() < b.capacity(); });
  }
  CFileBuffer(const CFileBuffer&) = delete;
  CFileBuffer& operator=(const CFileBuffer&) = delete;
  FileBytes bytes;
};

using Decoder = FileResult (*)(const uint8_t*, size_t, TMTC&, int32_t&, SPictureRead*);

[[nodiscard]] FileResult decodeFile(const std::string& path, TMTC& out, int32_t& dpi, Decoder decode,
                                    SPictureRead* read = nullptr) {
  dpi = 0;
  CFileBuffer buffer;
  std::vector<uint8_t>& bytes = buffer.bytes;
  if (const FileResult rc = readWholeFile(path, bytes); rc != kRcOk) return rc;
  try {
    const FileResult rc = decode(bytes.data(), bytes.size(), out, dpi, read);
    if (rc == kRcOk && read != nullptr && read->keepFileBytes && (decode == decodeJpeg || decode == decodePng)) {
      // The buffer itself where it is no larger than the file (it was new),
      // else a copy of the file's bytes: the kept one may be far larger.
      read->fileBytes = bytes.capacity() - bytes.size() <= bytes.size() / 8
                            ? std::make_shared<const std::vector<uint8_t>>(std::move(bytes))
                            : std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    }
    return rc;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  } catch (const std::exception&) {
    return kRcException;
  }
}

// A BMP read into bands takes its rows from the file a band at a time where
// its form allows; otherwise, and for every other read, the file is read
// whole first.
[[nodiscard]] FileResult decodeBmpFile(const std::string& path, TMTC& out, int32_t& dpi, SPictureRead* read) {
  if (read != nullptr && read->bands != nullptr) {
    dpi = 0;
    std::unique_ptr<CFileStream> file;
    if (const FileResult rc = openForReading(path, file); rc != kRcOk) return rc;
    try {
      if (const std::optional<FileResult> rc = readBmpByRows(*file, out, dpi, read)) return *rc;
    } catch (const std::bad_alloc&) {
      return kRcOutOfMemory;
    }
  }
  return decodeFile(path, out, dpi, decodeBmp, read);
}

[[nodiscard]] std::unique_ptr<TMTC> loadWith(const std::string& path, int32_t& dpi, FileResult* code, Decoder decode,
                                             SPictureRead* read = nullptr) {
  auto plane = std::make_unique<TMTC>();
  const FileResult rc =
      decode == decodeBmp ? decodeBmpFile(path, *plane, dpi, read) : decodeFile(path, *plane, dpi, decode, read);
  if (code != nullptr) *code = rc;
  if (rc != kRcOk) return nullptr;
  return plane;
}

}  // namespace

void releaseKeptFileBytes() noexcept {
  (void)keptFileBytes().take();  // freed here
}

size_t keptFileBytesCapacity() {
  return keptFileBytes().inspect([](const FileBytes& kept) { return kept.capacity(); });
}

FileResult bmpGetImage(const std::string& path, TMTC& out, int32_t& dpi) { return decodeFile(path, out, dpi, decodeBmp); }
FileResult pngGetImage(const std::string& path, TMTC& out, int32_t& dpi) { return decodeFile(path, out, dpi, decodePng); }
FileResult jpegGetImage(const std::string& path, TMTC& out, int32_t& dpi) {
  return decodeFile(path, out, dpi, decodeJpeg);
}
FileResult psdGetImage(const std::string& path, TMTC& out, int32_t& dpi) { return decodeFile(path, out, dpi, decodePsd); }

std::unique_ptr<TMTC> loadImageFile(const std::string& path, int32_t& dpi, FileResult* code, SPictureRead* read) {
  dpi = 0;
  switch (fileKindFromExt(path)) {
    case FileKind::Bmp: return loadWith(path, dpi, code, decodeBmp, read);
    case FileKind::Jpeg: return loadWith(path, dpi, code, decodeJpeg, read);
    case FileKind::Png: return loadWith(path, dpi, code, decodePng, read);
    case FileKind::Psd: return loadWith(path, dpi, code, decodePsd, read);
    default:
      if (code != nullptr) *code = kRcWrongTag;
      return nullptr;
  }
}

FileResult decodePictureBytes(const std::string& path, const std::vector<uint8_t>& bytes, IPictureBands& bands) {
  Decoder decode = nullptr;
  switch (fileKindFromExt(path)) {
    case FileKind::Jpeg: decode = decodeJpeg; break;
    case FileKind::Png: decode = decodePng; break;
    default: return kRcWrongTag;
  }
  SPictureRead read;
  read.bands = &bands;
  TMTC out;
  int32_t dpi = 0;
  try {
    const FileResult rc = decode(bytes.data(), bytes.size(), out, dpi, &read);
    return rc == kRcOk && !read.banded ? kRcWrongTag : rc;
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  } catch (const std::exception&) {
    return kRcException;
  }
}

std::unique_ptr<TMTC> loadPsdImage(const std::string& path, int32_t& dpi, FileResult* code) {
  dpi = 0;
  if (fileKindFromExt(path) != FileKind::Psd) {
    if (code != nullptr) *code = kRcWrongTag;
    return nullptr;
  }
  return loadWith(path, dpi, code, decodePsd);
}

// The picture writers: memory that runs out anywhere in them is their
// failure (1), never an exception past the save command.
FileResult bmpSaveImage(const std::string& path, const TMTC& plane, int32_t dpi, bool withAlpha) {
  return guardedCode([&]() -> FileResult {
    if (!isPlaneReady(&plane)) return kRcNothing;
    if (!withAlpha) {
      if (saveBmp24(plane, path, dpi)) return kRcOk;
      // A write that failed is noted with its cause; otherwise the row
      // buffer or the file's own could not be had.
      return lastFileError() != 0 ? kRcShortWrite : kRcOutOfMemory;
    }
    SBmpInfoHeader info;
    std::vector<uint8_t> bits;
    if (!exportDib32Rect(plane, dpi, SRectXYWH{0, 0, plane.Width, plane.Height}, bits, info)) return kRcOutOfMemory;
    std::vector<uint8_t> file(static_cast<size_t>(kBmpFileHeaderSize + kBmpInfoHeaderSize) + bits.size());
    SBmpFileHeader head;
    head.bfOffBits = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    head.bfSize = static_cast<uint32_t>(file.size());
    writeBmpFileHeader(head, file.data());
    writeBmpInfoHeader(info, file.data() + kBmpFileHeaderSize);
    std::memcpy(file.data() + head.bfOffBits, bits.data(), bits.size());
    return writeWholeFile(path, file);
  });
}

FileResult pngSaveImage(const std::string& path, const TMTC& plane, int32_t dpi, bool withAlpha) {
  return guardedCode([&]() -> FileResult {
    if (!isPlaneReady(&plane)) return kRcNothing;
    std::vector<uint8_t> bytes = encodePng(plane, dpi, withAlpha);
    if (bytes.empty()) return kRcOutOfMemory;
    return writeWholeFile(path, bytes);
  });
}

FileResult jpegSaveImage(const std::string& path, const TMTC& plane, int32_t dpi, const SJpegSaveOptions& options) {
  return guardedCode([&]() -> FileResult {
    if (!isPlaneReady(&plane)) return kRcNothing;
    std::vector<uint8_t> bytes = encodeJpeg(plane, dpi, options);
    if (bytes.empty()) return kRcOutOfMemory;
    return writeWholeFile(path, bytes);
  });
}

}  // namespace pg
