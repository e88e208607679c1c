/*
 * Implements the keyed hash and the hash-and-displace perfect hash behind the embedded file table.
 * generate_perfect_hash draws a hash_key, groups the keys into buckets by the top half of h1, and
 * gives each bucket a pair (d1, d2) that sends all its members to free slots. slot_for repeats the
 * same bucket choice and slot formula at lookup, so the two must stay identical.
 */
#include "shell/perfect_hash.hpp"

#include <algorithm>
#include <bit>
#include <numeric>
#include <set>

namespace nookpane::shell {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    // One SipHash round over the four state words; changing any step changes every key_hash result
    // and so every slot.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
    std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Message bytes are read as little-endian 64-bit words, and the last word carries the leftover
// bytes plus the length modulo 256 in its top byte. Example: an 11-byte key gives one full word,
// then last = 11 << 56 with bytes 8 to 10 at shifts 0, 8 and 16.
SipState sip_compress(int c, std::uint64_t k0, std::uint64_t k1, bool wide, std::span<const std::uint8_t> data) {
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
               k1 ^ 0x7465646279746573ull};
    // The 128-bit variant marks v1 here, so its output differs from the 64-bit variant for the
    // same input.
    if (wide) s.v1 ^= 0xee;
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        for (int b = 0; b < 8; ++b) m |= std::uint64_t{data[i + b]} << (8 * b);
        s.v3 ^= m;
        s.rounds(c);
        s.v0 ^= m;
    }
    std::uint64_t last = std::uint64_t{data.size() & 0xff} << 56;
    for (std::size_t i = whole; i < data.size(); ++i) last |= std::uint64_t{data[i]} << (8 * (i - whole));
    s.v3 ^= last;
    s.rounds(c);
    s.v0 ^= last;
    return s;
}

std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

Hash128 siphash128(int c, int d, std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
    SipState s = sip_compress(c, k0, k1, true, data);
    s.v2 ^= 0xee;
    s.rounds(d);
    const std::uint64_t h1 = s.fold();
    s.v1 ^= 0xdd;
    s.rounds(d);
    return {h1, s.fold()};
}

std::uint64_t siphash64(int c, int d, std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
    SipState s = sip_compress(c, k0, k1, false, data);
    s.v2 ^= 0xff;
    s.rounds(d);
    return s.fold();
}

Hash128 key_hash(std::uint64_t hash_key, std::string_view key) {
    // Uses 1 compression and 3 finalisation rounds with k0 fixed at zero, so only hash_key varies
    // from one table to another.
    return siphash128(1, 3, 0, hash_key,
                      std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
}

std::uint32_t slot_for(const Hash128& h, std::span<const DisplacementPair> pairs, std::uint32_t entries) {
    // The top 32 bits of h1 choose the bucket, and the low 32 bits of h1 and of h2 feed the slot
    // formula.
    const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
    const auto f1 = static_cast<std::uint32_t>(h.h1);
    const auto f2 = static_cast<std::uint32_t>(h.h2);
    const DisplacementPair& p = pairs[g % pairs.size()];
    const std::uint32_t mixed = p.d2 + f1 * p.d1 + f2;  // unsigned 32-bit wrap-around on purpose
    return mixed % entries;
}

std::expected<PerfectHash, std::string> generate_perfect_hash(std::span<const std::string> keys, std::uint64_t seed) {
    const auto n = static_cast<std::uint32_t>(keys.size());
    if (n == 0) return PerfectHash{};
    // Equal keys hash alike and could never take distinct slots, so they are refused before any
    // search.
    if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size()) {
        return std::unexpected(std::string("perfect hash: duplicate key"));
    }
    // About five keys per displacement pair keeps the search short and the table small.
    const std::uint32_t buckets = (n + 4) / 5;
    // Each attempt draws a fresh hash_key from the seed, so the same keys and seed always give the
    // same table.
    std::uint64_t rng = seed;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        PerfectHash out;
        out.hash_key = splitmix64(rng);
        std::vector<Hash128> hashes;
        hashes.reserve(n);
        for (const auto& k : keys) hashes.push_back(key_hash(out.hash_key, k));

        // With 12 keys there are (12 + 4) / 5 = 3 buckets.
        std::vector<std::vector<std::uint32_t>> members(buckets);
        for (std::uint32_t i = 0; i < n; ++i) members[static_cast<std::uint32_t>(hashes[i].h1 >> 32) % buckets].push_back(i);
        std::vector<std::uint32_t> order(buckets);
        std::iota(order.begin(), order.end(), 0u);
        // Largest buckets go first, ties in index order, since they are the hardest to place and
        // get the most free slots.
        std::stable_sort(order.begin(), order.end(),
                         [&](auto a, auto b) { return members[a].size() > members[b].size(); });

        out.pairs.assign(buckets, {});
        out.slots.assign(n, 0);
        std::vector<bool> taken(n, false);
        bool placed_all = true;
        for (std::uint32_t b : order) {
            // Empty buckets keep the zero pair from assign; only keys absent from the table can
            // hash to them.
            if (members[b].empty()) continue;
            bool placed = false;
            std::vector<std::uint32_t> trial;
            // Up to n × n pairs are tried per bucket. A pair fits when every member lands on a
            // slot taken neither by an earlier bucket nor by another member of this bucket.
            for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
                for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                    trial.clear();
                    bool ok = true;
                    for (std::uint32_t i : members[b]) {
                        const auto f1 = static_cast<std::uint32_t>(hashes[i].h1);
                        const auto f2 = static_cast<std::uint32_t>(hashes[i].h2);
                        // Same formula as slot_for: 32-bit wrap-around, then modulo n.
                        const std::uint32_t slot = (d2 + f1 * d1 + f2) % n;
                        if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) {
                            ok = false;
                            break;
                        }
                        trial.push_back(slot);
                    }
                    if (!ok) continue;
                    placed = true;
                    out.pairs[b] = {d1, d2};
                    for (std::size_t j = 0; j < trial.size(); ++j) {
                        taken[trial[j]] = true;
                        out.slots[members[b][j]] = trial[j];
                    }
                }
            }
            // One bucket that fits no pair abandons the attempt, and the next hash_key starts
            // over; after 1000 attempts the generator gives up.
            if (!placed) {
                placed_all = false;
                break;
            }
        }
        if (placed_all) return out;
    }
    return std::unexpected("perfect hash: no key found for " + std::to_string(n) + " keys");
}

}  // namespace nookpane::shell
