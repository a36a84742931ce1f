// The resident memory of the real program with a 10,000 x 10,000 picture
// open in its window (offscreen platform), against the picture's pixels'
// bytes (400 MB): peak (VmHWM) and settled (VmRSS once the program has been
// idle for two seconds: the same size, a tick of processor time a tenth of
// a second at most), and the ratios to the pixels. The pictures are PNG
// files made once and kept in the temporary folder: noise (every pixel its
// own), a photo-like picture (smooth areas with some grain) and a vertical
// gradient (every row one colour, every row another).
//
// The layer's tiles and the recording's picture share pages held by a
// memory file (core/frozen_tiles.h); its pages count in the resident size
// only while they are mapped and touched, so the resident size alone can
// leave them out. "held_MB" counts them whatever they are: the resident size
// without the mapped file pages ("shmem_MB"), plus every page the program's
// memory files hold ("memfd_MB"). "held_ratio" is the figure to read; the
// peak of held_MB ("held_peak_MB") is sampled every 100 ms. The program is
// measured from outside, as a user's system sees it.
//
// Run alone, on the benchmark cores:
//   flock /work/bench.lock taskset -c 6,7 build/bench/bench_open_memory
// PG_BENCH_PROGRAM=<path of another build's pigmora> measures that program.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/planes.h"
#include "io/image_codecs.h"

extern char** environ;

namespace pg {
namespace {

constexpr int32_t kEdge = 10000;
constexpr double kPixelsMB = double(kEdge) * kEdge * 4 / 1e6;

uint32_t hashOf(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

uint32_t pixelOf(int kind, int32_t x, int32_t y) {
  switch (kind) {
    case 0: return 0xFF000000u | (hashOf(uint32_t(x), uint32_t(y)) & 0xFFFFFFu);
    case 1: {
      const uint32_t grain = hashOf(uint32_t(x), uint32_t(y)) >> 29;
      return 0xFF000000u | uint32_t((x / 40 + grain) & 255) << 16 | uint32_t((y / 40 + grain) & 255) << 8 |
             uint32_t(((x + y) / 80 + grain) & 255);
    }
    default: {
      const auto v = uint32_t(y) * 255u / (kEdge - 1);
      return 0xFF000000u | v << 16 | 128u << 8 | (255u - v);
    }
  }
}

const char* kindName(int kind) { return kind == 0 ? "noise" : kind == 1 ? "photo" : "vgradient"; }

// The picture's PNG, made on the first call of the run (or found from an
// earlier run).
std::string picturePath(int kind) {
  const std::filesystem::path p = std::filesystem::temp_directory_path() / (std::string("pg-bench-10k-") + kindName(kind) + ".png");
  if (std::filesystem::exists(p)) return p.string();
  TMTC plane(kEdge, kEdge);
  if (!plane.IsAllocated()) std::abort();
  for (int32_t y = 0; y < kEdge; ++y)
    for (int32_t x = 0; x < kEdge; ++x) *plane.pixelAt(x, y) = pixelOf(kind, x, y);
  const std::string tmp = p.string() + ".part";
  if (pngSaveImage(tmp, plane, 72, false) != kRcOk) std::abort();
  std::filesystem::rename(tmp, p);
  return p.string();
}

struct SStatus {
  int64_t rssKB = -1, hwmKB = -1, shmemKB = 0, memfdKB = 0;
  uint64_t cpuTicks = 0;
  int64_t heldKB() const { return rssKB - shmemKB + memfdKB; }
};

// The pages held by the process's memory files (open as descriptors).
int64_t memfdKB(pid_t pid) {
  int64_t kb = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    struct stat st {};
    if (!linkError && target.rfind("/memfd:", 0) == 0 && stat(entry.path().c_str(), &st) == 0) kb += int64_t(st.st_blocks) / 2;
  }
  return kb;
}

SStatus statusOf(pid_t pid) {
  SStatus s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream in(line);
    std::string key;
    int64_t kb = 0;
    in >> key >> kb;
    if (key == "VmRSS:") s.rssKB = kb;
    if (key == "VmHWM:") s.hwmKB = kb;
    if (key == "RssShmem:") s.shmemKB = kb;
  }
  s.memfdKB = memfdKB(pid);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: utime and stime are the
  // 12th and 13th of them.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 1; i <= 13 && rest >> field; ++i)
    if (i >= 12) s.cpuTicks += std::strtoull(field.c_str(), nullptr, 10);
  return s;
}

void BM_OpenPictureResident(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string picture = picturePath(kind);
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("pg-bench-home-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "run");
  std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.string(),
                                  "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string()};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // PG_BENCH_PROGRAM names another build's program (a figure from before a change).
  const char* other = std::getenv("PG_BENCH_PROGRAM");
  std::string program = other != nullptr ? other : PIGMORA_PROGRAM, file = picture;
  char* argv[] = {program.data(), file.data(), nullptr};
  SStatus settled;
  int64_t heldPeakKB = 0;
  double openSeconds = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    // The program's messages are not the benchmark's output.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      state.SkipWithError("the program did not start");
      return;
    }
    // Settled: the same resident size and no processor time for two seconds
    // (at most three minutes).
    SStatus last = statusOf(pid);
    int idle = 0;
    auto lastChange = start;
    for (int i = 0; i < 1800 && idle < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const SStatus now = statusOf(pid);
      if (now.rssKB < 0) break;  // ended
      heldPeakKB = std::max(heldPeakKB, now.heldKB());
      // A timer's wake-up now and then is idle: a tick of processor time
      // in a tenth of a second at most.
      if (now.rssKB == last.rssKB && now.cpuTicks <= last.cpuTicks + 1) {
        ++idle;
      } else {
        idle = 0;
        lastChange = std::chrono::steady_clock::now();
      }
      last = now;
    }
    settled = last;
    openSeconds = std::chrono::duration<double>(lastChange - start).count();
    kill(pid, SIGKILL);
    int status = 0;
    (void)waitpid(pid, &status, 0);
  }
  std::filesystem::remove_all(home);
  if (settled.rssKB < 0) {
    state.SkipWithError("the program ended before it settled");
    return;
  }
  state.SetLabel(kindName(kind));
  state.counters["pixels_MB"] = kPixelsMB;
  state.counters["peak_MB"] = double(settled.hwmKB) * 1024 / 1e6;
  state.counters["settled_MB"] = double(settled.rssKB) * 1024 / 1e6;
  state.counters["shmem_MB"] = double(settled.shmemKB) * 1024 / 1e6;
  state.counters["memfd_MB"] = double(settled.memfdKB) * 1024 / 1e6;
  state.counters["held_MB"] = double(settled.heldKB()) * 1024 / 1e6;
  state.counters["held_peak_MB"] = double(heldPeakKB) * 1024 / 1e6;
  state.counters["held_ratio"] = double(settled.heldKB()) * 1024 / 1e6 / kPixelsMB;
  state.counters["peak_ratio"] = double(settled.hwmKB) * 1024 / 1e6 / kPixelsMB;
  state.counters["settled_ratio"] = double(settled.rssKB) * 1024 / 1e6 / kPixelsMB;
  state.counters["busy_s"] = openSeconds;
}
BENCHMARK(BM_OpenPictureResident)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pg
