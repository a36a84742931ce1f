#include "core/content_hash.h"

#include <array>
#include <random>

#define XXH_STATIC_LINKING_ONLY  // the streaming state's layout, so that it can live in our object
#include <xxhash.h>
#if defined(__x86_64__)
#define XXH_DISPATCH_DISABLE_REPLACE  // called by their own names below
#include <xxh_x86dispatch.h>
#endif

namespace pg {

namespace {

// As long as the library's own default secret: every input word meets a
// distinct part of it.
constexpr size_t kSecretBytes = 192;
static_assert(kSecretBytes >= XXH3_SECRET_SIZE_MIN);

const std::array<uint8_t, kSecretBytes>& processSecret() {
  static const std::array<uint8_t, kSecretBytes> secret = [] {
    std::array<uint8_t, kSecretBytes> s{};
    std::random_device device;  // the system's entropy source, not a seeded generator
    for (size_t i = 0; i < s.size(); i += 4) {
      const uint32_t v = device();
      for (size_t k = 0; k < 4; ++k) s[i + k] = uint8_t(v >> (8 * k));
    }
    return s;
  }();
  return secret;
}

// Adds bytes to the state. On x86-64 the library's default entry point runs
// its SSE2 loop; its dispatching one runs the widest loop the processor has
// (1.4x on the tiles a save hashes: every save hashes each committed tile).
// The hash is the same either way.
XXH_errorcode hashMore(XXH3_state_t* state, const void* data, size_t bytes) {
#if defined(__x86_64__)
  return XXH3_128bits_update_dispatch(state, data, bytes);
#else
  return XXH3_128bits_update(state, data, bytes);
#endif
}

}  // namespace

struct CContentHasher::State {
  XXH3_state_t xxh;
};

CContentHasher::CContentHasher() : state_(std::make_unique<State>()) {
  const auto& secret = processSecret();
  // Fails only for a missing or short secret, which the assertion above rules out.
  (void)XXH3_128bits_reset_withSecret(&state_->xxh, secret.data(), secret.size());
}

CContentHasher::~CContentHasher() = default;

void CContentHasher::add(const void* data, size_t bytes) {
  // Fails only for no data with a length, which a caller never hands in.
  if (bytes > 0) (void)hashMore(&state_->xxh, data, bytes);
}

SContentHash CContentHasher::finish() const {
  const XXH128_hash_t h = XXH3_128bits_digest(&state_->xxh);
  return SContentHash{h.low64, h.high64};
}

}  // namespace pg
