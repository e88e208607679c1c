#pragma once
// Minisign signatures over update packages: the public key and signature texts, and the check of a package's
// BLAKE2b-512 digest against them. Only prehashed ("ED") signatures are accepted, so a package can be checked
// while it streams to disk instead of being held in memory whole.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace nookpane::shell::minisign {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// `encoded`: Base64 of the key's two-line text ("untrusted comment: …" and the key line).
std::expected<PublicKey, std::string> parse_public_key(std::string_view encoded);
// `encoded`: Base64 of the four-line signature text.
std::expected<Signature, std::string> parse_signature(std::string_view encoded);

// BLAKE2b-512 over data given in pieces.
class Blake2b512 {
public:
    Blake2b512();
    ~Blake2b512();
    Blake2b512(const Blake2b512&) = delete;
    Blake2b512& operator=(const Blake2b512&) = delete;
    void update(std::string_view piece);
    std::array<std::uint8_t, 64> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Checks that `signature` was made by `key` over a package whose BLAKE2b-512 digest is `digest`, and that the
// trusted comment is the key's too. The error names which check failed.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        const std::array<std::uint8_t, 64>& digest);

}  // namespace nookpane::shell::minisign
