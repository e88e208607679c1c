#pragma once
// SipHash and the perfect hash that places the embedded front-end files: shared by the build-time generator
// (host/tools/embed_files.cpp) and the run-time lookup, so both always agree on the slot formula.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nookpane::shell {

struct Hash128 {
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;
    friend bool operator==(const Hash128&, const Hash128&) = default;
};

// SipHash-c-d with 128-bit output over exactly `data` (nothing appended).
Hash128 siphash128(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);
// SipHash-c-d with 64-bit output; kept for checking the permutation against published vectors.
std::uint64_t siphash64(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                        std::span<const std::uint8_t> data);

struct DisplacementPair {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
    friend bool operator==(const DisplacementPair&, const DisplacementPair&) = default;
};

// The hash of one key under the table's key: SipHash-1-3, 128 bits, key halves (0, hash_key).
Hash128 key_hash(std::uint64_t hash_key, std::string_view key);

// The slot of a key with hash `h`; `pairs` and `entries` must not be empty/zero.
std::uint32_t slot_for(const Hash128& h, std::span<const DisplacementPair> pairs, std::uint32_t entries);

struct PerfectHash {
    std::uint64_t hash_key = 0;
    std::vector<DisplacementPair> pairs;
    std::vector<std::uint32_t> slots;  // slots[i] is the slot of keys[i]
};

// Finds a hash key and displacement pairs under which every key lands in its own slot of a table with exactly
// keys.size() slots. Deterministic for a given seed. Fails on duplicate keys.
std::expected<PerfectHash, std::string> generate_perfect_hash(std::span<const std::string> keys,
                                                              std::uint64_t seed = 0x6e6f6f6b70616e65ull);

}  // namespace nookpane::shell
