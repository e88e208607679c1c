/*
 * Parses minisign public key and signature texts and checks prehashed Ed25519 signatures with
 * OpenSSL. Each text arrives wrapped in Base64 as a whole: base64 unwraps it, lines_of splits its
 * lines, and the key and signature lines are decoded again into fixed-size byte fields. Blake2b512
 * hashes a package piece by piece. verify then compares key ids, checks the Ed25519 signature over
 * the 64-byte digest, and checks a second signature over the signature bytes followed by the
 * trusted comment.
 */
#include "shell/plugins/minisign.hpp"

#include <glib.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace nookpane::shell::minisign {
namespace {

// Trailing newlines, CRs and spaces are cut first. After that only the Base64 alphabet and '=' may
// appear, and the length must be a nonzero multiple of 4, so a 5-character text fails.
std::expected<std::vector<std::uint8_t>, std::string> base64(std::string_view text, std::string_view what) {
    std::string trimmed(text);
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
        trimmed.pop_back();
    for (char c : trimmed) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return std::unexpected(std::string(what) + " is not Base64");
    }
    if (trimmed.empty() || trimmed.size() % 4 != 0) return std::unexpected(std::string(what) + " is not Base64");
    gsize size = 0;
    guchar* bytes = g_base64_decode(trimmed.c_str(), &size);
    std::vector<std::uint8_t> out(bytes, bytes + size);
    g_free(bytes);
    return out;
}

// Splits at LF and drops a CR just before it. A final line without LF is kept only if it is
// nonempty, so "a\nb\n" and "a\nb" both give two lines, while an empty line in the middle stays.
std::vector<std::string> lines_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// `sig` is always read as 64 bytes. Ed25519 in OpenSSL uses the one-shot EVP_DigestVerify with no
// digest, and a failure at any step gives false.
bool ed25519_verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* sig, const std::uint8_t* message,
                    std::size_t size) {
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    if (!pkey) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                    EVP_DigestVerify(ctx, sig, 64, message, size) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view encoded) {
    auto text = base64(encoded, "update public key");
    if (!text) return std::unexpected(text.error());
    auto lines = lines_of(*text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted))
        return std::unexpected("update public key is not a minisign public key");
    auto raw = base64(lines[1], "update public key");
    if (!raw) return std::unexpected(raw.error());
    // 42 bytes = the two algorithm bytes "Ed", an 8-byte key id and a 32-byte key; the offsets 2
    // and 10 below follow this layout.
    if (raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
        return std::unexpected("update public key is not an Ed25519 minisign key");
    PublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

std::expected<Signature, std::string> parse_signature(std::string_view encoded) {
    auto text = base64(encoded, "update signature");
    if (!text) return std::unexpected(text.error());
    auto lines = lines_of(*text);
    // The four lines are the untrusted comment, the signature line, the trusted comment and the
    // global signature.
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
        return std::unexpected("update signature is not a minisign signature");
    auto raw = base64(lines[1], "update signature");
    if (!raw) return std::unexpected(raw.error());
    // 74 bytes = 2 algorithm bytes, an 8-byte key id and a 64-byte signature. "ED" marks a
    // prehashed signature, so a plain "Ed" signature is refused.
    if (raw->size() != 74) return std::unexpected("update signature is not a minisign signature");
    if ((*raw)[0] != 'E' || (*raw)[1] != 'D')
        return std::unexpected("update signature is not a prehashed (ED) minisign signature");
    auto global = base64(lines[3], "update signature");
    if (!global) return std::unexpected(global.error());
    if (global->size() != 64) return std::unexpected("update signature is not a minisign signature");
    Signature sig;
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    // The comment is kept exactly as written after the prefix, because the global signature covers
    // these bytes.
    sig.trusted_comment = lines[2].substr(kTrusted.size());
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

// The context is made with the State and freed with it, and the unique_ptr keeps OpenSSL types out
// of the header.
struct Blake2b512::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
    EVP_DigestInit_ex(state_->ctx, EVP_blake2b512(), nullptr);
}
Blake2b512::~Blake2b512() = default;

void Blake2b512::update(std::string_view piece) { EVP_DigestUpdate(state_->ctx, piece.data(), piece.size()); }

std::array<std::uint8_t, 64> Blake2b512::finish() {
    std::array<std::uint8_t, 64> out{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(state_->ctx, out.data(), &size);
    return out;
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        const std::array<std::uint8_t, 64>& digest) {
    // Key ids are compared first, so a signature from another key gets its own error before any
    // Ed25519 work.
    if (signature.key_id != key.key_id) return std::unexpected("update signature was made with another key");
    if (!ed25519_verify(key.key, signature.signature.data(), digest.data(), digest.size()))
        return std::unexpected("update signature does not match the package");
    // The global message is the 64 signature bytes followed by the trusted comment, so a changed
    // comment or a swapped signature fails the second check.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verify(key.key, signature.global_signature.data(), global.data(), global.size()))
        return std::unexpected("update signature's trusted comment does not verify");
    return {};
}

}  // namespace nookpane::shell::minisign
