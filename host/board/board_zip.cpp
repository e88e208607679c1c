#include "board/board_zip.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <zip.h>

#include "shell/owners.hpp"

namespace nookpane::board {
namespace {

// Hashing chunk for streamed entries; file and archive reads themselves go through stdio's 8 KiB buffers.
constexpr std::size_t kChunk = 64 * 1024;

// DOS date 1980-01-01, time 00:00: entry times carry no meaning and are kept fixed so saves are reproducible.
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint16_t kDosTime = 0x0000;
constexpr zip_uint32_t kRegularFile0644 = (0100644u) << 16;

std::string errno_text(int err) { return std::strerror(err); }

struct ZipDiscard {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* f) const {
        if (f) zip_fclose(f);
    }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

struct EvpCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

using Fd = shell::UniqueFd;

// Temporary files of a save are named "." + board name + ".nookpane-tmp-" + pid + "-" + random, beside the
// board: hidden, and traceable to the process that made them. libzip's own temporary file while it finishes
// the archive adds "." + random to that name, so it carries the same prefix.
std::string temp_prefix(const std::filesystem::path& board) {
    return "." + board.filename().string() + ".nookpane-tmp-";
}

// Removes a temporary file unless the save got as far as renaming it.
class TempFileGuard {
public:
    explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// The process id in a temporary file's name, or 0 for a name without one.
pid_t pid_in_temp_name(std::string_view rest) {
    pid_t pid = 0;
    std::size_t i = 0;
    for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (rest[i] - '0');
    return i > 0 && i < rest.size() && rest[i] == '-' ? pid : 0;
}

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
    void update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx_.get(), data, n); }
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx_.get(), md, &len);
        static constexpr char digits[] = "0123456789abcdef";
        std::string out;
        out.reserve(len * 2);
        for (unsigned int i = 0; i < len; ++i) {
            out.push_back(digits[md[i] >> 4]);
            out.push_back(digits[md[i] & 15]);
        }
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, EvpCtxFree> ctx_;
};

// CRC-32 with the ZIP polynomial, for staged files (the archive's own CRCs come from its directory).
class Crc32 {
public:
    void update(const std::uint8_t* p, std::size_t n) {
        static const auto table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        std::uint32_t c = ~crc_;
        for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
        crc_ = ~c;
    }
    std::uint32_t value() const { return crc_; }

private:
    std::uint32_t crc_ = 0;
};

std::string zip_error_text(zip_t* z) { return zip_strerror(z); }

// Document entries are read whole and then copied into replies: each has a size limit, checked against the
// directory before reading and against the bytes while reading.
constexpr std::uint64_t kMaxDocumentEntry = 128ull << 20;

// A compressed asset may expand at most this many times (plus a small allowance): assets are stored
// uncompressed by every writer of boards, and a higher ratio is a damaged or hostile file.
constexpr std::uint64_t kMaxAssetExpansion = 100;
constexpr std::uint64_t kExpansionAllowance = 1ull << 20;

std::string zip_error_code_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

std::string zip_file_error_text(zip_file_t* f) {
    zip_error_t* e = zip_file_get_error(f);
    if (zip_error_code_zip(e) == ZIP_ER_CRC) return "Invalid checksum";
    return zip_error_strerror(e);
}

// Errors that describe an entry's own data (it is damaged), as against failing to read the file at all: only
// the former may leave an asset behind in a save; a read or seek error still fails the save.
bool is_damage(int zip_code) {
    switch (zip_code) {
        case ZIP_ER_CRC:
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_EOF:
        case ZIP_ER_INCONS:
        case ZIP_ER_COMPRESSED_DATA:
            return true;
        default:
            return false;
    }
}

// Opens a file read-only and reads it as a ZIP archive. `open_step` names the first step in errors.
std::expected<ZipPtr, std::string> open_archive(const std::filesystem::path& path, std::string_view open_step) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(std::string(open_step) + ": " + errno_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode))
        return std::unexpected(std::string(open_step) + ": " + errno_text(EISDIR));
    int err = 0;
    zip_t* z = zip_fdopen(fd.get(), ZIP_RDONLY, &err);
    if (!z) return std::unexpected("zip open: " + zip_error_code_text(err));
    fd.release();  // the archive owns the descriptor now
    return ZipPtr(z);
}

// Names are read as libzip decodes them (UTF-8, or CP437 for old archives without the UTF-8 flag), so every
// name that reaches the page is valid UTF-8. Names stored with "\" separators match their "/" form. When a name
// occurs more than once (repeated, or spelled once with "\" and once with "/"), the first entry in archive order
// is the one every reader takes, the page's unzip included.
std::optional<zip_uint64_t> locate_entry(zip_t* z, std::string_view name) {
    const std::string wanted(name);
    const zip_int64_t exact = zip_name_locate(z, wanted.c_str(), 0);
    const zip_int64_t end = exact >= 0 ? exact : zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < end; ++i) {
        const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (raw && normalize_entry_name(raw) == wanted) return static_cast<zip_uint64_t>(i);
    }
    if (exact >= 0) return static_cast<zip_uint64_t>(exact);
    return std::nullopt;
}

// An entry's whole content. `crc_mismatch` marks a content that was read in full but does not match the CRC the
// archive records: a damaged entry whose bytes may still be intact. Each caller decides what that means.
template <class Bytes>
struct EntryContent {
    Bytes bytes;
    bool crc_mismatch = false;
};

// Reads a whole entry straight into one buffer sized by the entry's recorded size, so a large asset is held
// once. An entry recorded larger than `limit`, or compressed and recorded as expanding far more than any board
// writer's entries do, is refused before anything is allocated or inflated.
template <class Bytes>
std::expected<EntryContent<Bytes>, std::string> read_entry_bytes(zip_t* z, zip_uint64_t idx, std::uint64_t limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, idx, 0, &st) != 0) return std::unexpected(zip_error_text(z));
    if (!(st.valid & ZIP_STAT_SIZE)) return std::unexpected("entry size unknown");
    if (st.size > limit) return std::unexpected("entry is larger than " + std::to_string(limit) + " bytes");
    if ((st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
        st.size > st.comp_size * kMaxAssetExpansion + kExpansionAllowance)
        return std::unexpected("entry expands more than " + std::to_string(kMaxAssetExpansion) +
                               " times (a damaged or hostile board)");
    ZipFilePtr f(zip_fopen_index(z, idx, 0));
    if (!f) return std::unexpected(zip_error_text(z));
    EntryContent<Bytes> out;
    try {
        out.bytes.resize(st.size);
    } catch (const std::exception&) {
        return std::unexpected("entry too large to read into memory");
    }
    zip_uint64_t done = 0;
    while (done < st.size) {
        const zip_int64_t got = zip_fread(f.get(), out.bytes.data() + done, st.size - done);
        if (got < 0) return std::unexpected(zip_file_error_text(f.get()));
        if (got == 0) return std::unexpected("entry shorter than recorded");
        done += static_cast<zip_uint64_t>(got);
    }
    // libzip checks the CRC on the read that meets the end of the entry.
    char probe = 0;
    const zip_int64_t tail = zip_fread(f.get(), &probe, 1);
    if (tail > 0) return std::unexpected("entry longer than recorded");
    if (tail < 0) {
        if (zip_error_code_zip(zip_file_get_error(f.get())) != ZIP_ER_CRC)
            return std::unexpected(zip_file_error_text(f.get()));
        out.crc_mismatch = true;
    }
    return out;
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::expected<std::string, std::string> read_zip_entry_string(zip_t* z, std::string_view name) {
    auto idx = locate_entry(z, name);
    if (!idx) return std::unexpected("zip entry " + std::string(name) + ": " + zip_error_code_text(ZIP_ER_NOENT));
    auto content = read_entry_bytes<std::string>(z, *idx, kMaxDocumentEntry);
    if (!content) return std::unexpected("read zip entry " + std::string(name) + ": " + content.error());
    if (content->crc_mismatch) return std::unexpected("read zip entry " + std::string(name) + ": Invalid checksum");
    if (!valid_utf8(content->bytes))
        return std::unexpected("read zip entry " + std::string(name) + ": stream did not contain valid UTF-8");
    return std::move(content->bytes);
}

bool is_document_entry(std::string_view name) {
    return name == kManifestEntry || name == kMetaEntry || name == kSceneEntry;
}

bool is_history_entry(std::string_view name) { return name.starts_with("history/") && !name.ends_with('/'); }

std::uint64_t mtime_ms(const struct stat& st) {
    if (st.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000u +
           static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000u;
}

mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

// Entry stamping shared by every written entry; `method` is ZIP_CM_STORE, ZIP_CM_DEFLATE (level 6), or
// ZIP_CM_DEFAULT for an entry copied in its compressed form, which keeps its method.
bool stamp_entry(zip_t* z, zip_uint64_t idx, zip_int32_t method) {
    return zip_set_file_compression(z, idx, method, method == ZIP_CM_DEFLATE ? 6 : 0) == 0 &&
           zip_file_set_dostime(z, idx, kDosTime, kDosDate, 0) == 0 &&
           zip_file_set_external_attributes(z, idx, 0, ZIP_OPSYS_UNIX, kRegularFile0644) == 0;
}

// Adds one entry; on failure the source is freed and the step texts name the entry.
std::expected<void, std::string> add_entry(zip_t* z, const std::string& name, zip_source_t* src, zip_int32_t method,
                                           std::string_view start_step) {
    if (!src) return std::unexpected(std::string(start_step) + ": " + zip_error_text(z));
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        zip_source_free(src);
        return std::unexpected(std::string(start_step) + ": " + zip_error_text(z));
    }
    if (!stamp_entry(z, static_cast<zip_uint64_t>(idx), method))
        return std::unexpected(std::string(start_step) + ": " + zip_error_text(z));
    return {};
}

// Why an entry could not be read: libzip's error code and its text.
struct EntryError {
    int code;
    std::string text;
};

// The recorded number of bytes of an entry's content, read without the CRC check that libzip makes on the
// read that meets the entry's end: that check is what a damaged stored entry fails, and its bytes are carried
// over all the same. Fed to the archive being written as a source of its own.
class UncheckedContent {
public:
    static zip_source_t* source(zip_t* dst, zip_t* src, zip_uint64_t idx, zip_uint64_t size) {
        auto* self = new UncheckedContent(src, idx, size);
        zip_source_t* s = zip_source_function(dst, &UncheckedContent::callback, self);
        if (!s) delete self;
        return s;
    }

    // The CRC-32 of the content as it is, or why it cannot be read in full.
    static std::expected<std::uint32_t, EntryError> crc(zip_t* src, zip_uint64_t idx, zip_uint64_t size) {
        UncheckedContent reader(src, idx, size);
        const auto failed = [&] {
            return std::unexpected(EntryError{zip_error_code_zip(&reader.error_), zip_error_strerror(&reader.error_)});
        };
        if (reader.open() < 0) return failed();
        Crc32 crc;
        std::vector<std::uint8_t> buf(kChunk);
        for (;;) {
            const zip_int64_t got = reader.read(buf.data(), buf.size());
            if (got < 0) return failed();
            if (got == 0) return crc.value();
            crc.update(buf.data(), static_cast<std::size_t>(got));
        }
    }

    UncheckedContent(const UncheckedContent&) = delete;
    UncheckedContent& operator=(const UncheckedContent&) = delete;
    ~UncheckedContent() { zip_error_fini(&error_); }

private:
    UncheckedContent(zip_t* src, zip_uint64_t idx, zip_uint64_t size) : src_(src), idx_(idx), size_(size) {
        zip_error_init(&error_);
    }

    zip_int64_t open() {
        file_.reset(zip_fopen_index(src_, idx_, 0));
        done_ = 0;
        if (!file_) {
            zip_error_set(&error_, zip_error_code_zip(zip_get_error(src_)), 0);
            return -1;
        }
        return 0;
    }

    zip_int64_t read(void* data, zip_uint64_t len) {
        if (done_ >= size_) return 0;
        const zip_int64_t got = zip_fread(file_.get(), data, std::min(len, size_ - done_));
        if (got <= 0) {
            zip_error_set(&error_, got < 0 ? zip_error_code_zip(zip_file_get_error(file_.get())) : ZIP_ER_EOF, 0);
            return -1;
        }
        done_ += static_cast<zip_uint64_t>(got);
        return got;
    }

    static zip_int64_t callback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<UncheckedContent*>(ud);
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                return self->open();
            case ZIP_SOURCE_READ:
                return self->read(data, len);
            case ZIP_SOURCE_CLOSE:
                self->file_.reset();
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self->error_);
                if (!st) return -1;
                zip_stat_init(st);
                st->valid = ZIP_STAT_SIZE;
                st->size = self->size_;
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->error_, data, len);
            case ZIP_SOURCE_FREE:
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    zip_t* src_;
    zip_uint64_t idx_;
    zip_uint64_t size_;
    zip_uint64_t done_ = 0;
    ZipFilePtr file_;
    zip_error_t error_;
};

// The CRC-32 of an entry's compressed bytes as they are stored, or why they cannot be read in full.
std::expected<std::uint32_t, EntryError> compressed_bytes_crc(zip_t* z, zip_uint64_t idx, zip_uint64_t comp_size) {
    ZipFilePtr f(zip_fopen_index(z, idx, ZIP_FL_COMPRESSED));
    if (!f) return std::unexpected(EntryError{zip_error_code_zip(zip_get_error(z)), zip_error_text(z)});
    Crc32 crc;
    std::vector<std::uint8_t> buf(kChunk);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(f.get(), buf.data(), buf.size());
        if (got < 0)
            return std::unexpected(
                EntryError{zip_error_code_zip(zip_file_get_error(f.get())), zip_file_error_text(f.get())});
        if (got == 0) break;
        crc.update(buf.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    if (total != comp_size) return std::unexpected(EntryError{ZIP_ER_EOF, "entry shorter than recorded"});
    return crc.value();
}

// A damaged asset entry as it goes into the new archive: its stored bytes, and the CRC the new entry records.
struct CarriedEntry {
    zip_source_t* source;
    zip_int32_t method;
    std::uint32_t crc;
};

// Stored bytes are the content: they are copied as read, and libzip records their CRC afresh. Compressed bytes
// are copied as they are, not inflated again, and keep the CRC they had. Fails when the stored bytes cannot be
// read in full.
std::expected<CarriedEntry, EntryError> carry_damaged_entry(zip_t* dst, zip_t* src, zip_uint64_t idx,
                                                            const zip_stat_t& st) {
    if (st.comp_method == ZIP_CM_STORE) {
        auto crc = UncheckedContent::crc(src, idx, st.size);
        if (!crc) return std::unexpected(crc.error());
        return CarriedEntry{UncheckedContent::source(dst, src, idx, st.size), ZIP_CM_STORE, *crc};
    }
    auto readable = compressed_bytes_crc(src, idx, st.comp_size);
    if (!readable) return std::unexpected(readable.error());
    // ZIP_CM_DEFAULT keeps the method of compressed data handed over as it is.
    return CarriedEntry{zip_source_zip(dst, src, idx, ZIP_FL_COMPRESSED, 0, -1), ZIP_CM_DEFAULT, st.crc};
}

void fsync_dir(const std::filesystem::path& dir) {
    Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// The file a save replaces: a symlinked board keeps its link and the file behind it is replaced.
std::filesystem::path real_target(const std::filesystem::path& target) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(target, ec);
    if (ec) abs = target;
    if (std::filesystem::exists(abs, ec)) {
        auto canon = std::filesystem::canonical(abs, ec);
        if (!ec) return canon;
    }
    return abs.lexically_normal();
}

}  // namespace

std::string normalize_entry_name(std::string_view name) {
    std::string out(name);
    for (auto& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::optional<AssetName> parse_asset_entry_name(std::string_view name) {
    constexpr std::string_view prefix = "assets/";
    if (name.size() < 7 || !name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string_view::npos || rest.find('\\') != std::string_view::npos ||
        rest.find("..") != std::string_view::npos)
        return std::nullopt;
    std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return AssetName{std::string(rest), ""};
    return AssetName{std::string(rest.substr(0, dot)), std::string(rest.substr(dot))};
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hex();
}

std::string sha256_hex(std::string_view text) {
    Sha256 h;
    h.update(text.data(), text.size());
    return h.hex();
}

std::string board_content_hash(std::string_view meta, std::string_view scene,
                               const std::map<std::string, HashedAsset>& assets) {
    std::string text;
    text.reserve(meta.size() + scene.size() + 64 + assets.size() * 100);
    text.append("meta/doc.json:").append(meta);
    text.append("\nboard/scene.json:").append(scene);
    // std::map orders ids by bytes, which for UTF-8 is code-point order, the order the front end uses too.
    for (const auto& [id, a] : assets) text.append("\nassets/").append(id).append(a.ext).append(":").append(a.sha256);
    return sha256_hex(text);
}

std::size_t remove_stale_temp_files(const std::filesystem::path& board) {
    const std::filesystem::path folder = board.parent_path().empty() ? "." : board.parent_path();
    const std::string prefix = temp_prefix(board);
    // Names of earlier builds: the board's own name followed by the suffix, not hidden.
    const std::string legacy_prefix = board.filename().string() + ".nookpane-tmp-";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const bool ours = name.starts_with(prefix);
        if (!ours && !name.starts_with(legacy_prefix)) continue;
        const std::string path = (folder / std::string(name)).string();
        if (ours) {
            // A file of a running process (this one included) belongs to a save in progress, which removes it
            // itself if it fails; it is stale only once that process is gone.
            const pid_t pid = pid_in_temp_name(name.substr(prefix.size()));
            if (pid != 0 && (pid == ::getpid() || !(::kill(pid, 0) != 0 && errno == ESRCH))) continue;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

std::expected<BoardIndex, std::string> board_zip_index(const std::filesystem::path& path) {
    remove_stale_temp_files(real_target(path));
    auto z = open_archive(path, "open board");
    if (!z) return std::unexpected(z.error());
    BoardIndex index;
    for (auto [name, out] : {std::pair{kManifestEntry, &index.manifest}, std::pair{kMetaEntry, &index.meta},
                             std::pair{kSceneEntry, &index.scene}}) {
        auto text = read_zip_entry_string(z->get(), name);
        if (!text) return std::unexpected(text.error());
        *out = std::move(*text);
    }
    const zip_int64_t n = zip_get_num_entries(z->get(), 0);
    std::set<std::string> seen;  // asset ids
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z->get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME))
            return std::unexpected("zip entry " + std::to_string(i) + ": " + zip_error_text(z->get()));
        std::string name = normalize_entry_name(st.name);
        if (is_history_entry(name)) index.has_history = true;
        auto asset = parse_asset_entry_name(name);
        // A repeated name, or one asset id under two names, is one asset to every reader: the first in archive
        // order, which is also the entry a lookup by name finds.
        if (!asset || !seen.insert(asset->id).second) continue;
        index.assets.push_back(AssetInfo{name, asset->id, asset->ext, st.size, st.crc});
    }
    return index;
}

std::expected<std::vector<std::uint8_t>, std::string> board_zip_asset(const std::filesystem::path& path,
                                                                      std::string_view name) {
    if (!parse_asset_entry_name(name)) return std::unexpected("invalid asset entry");
    auto z = open_archive(path, "open board");
    if (!z) return std::unexpected(z.error());
    auto idx = locate_entry(z->get(), name);
    if (!idx) return std::unexpected("zip entry " + std::string(name) + ": " + zip_error_code_text(ZIP_ER_NOENT));
    // A damaged asset (wrong CRC) is handed out all the same: the page compares the bytes with the CRC of the
    // index, tells the user, and the save carries the entry over as it is stored.
    auto content = read_entry_bytes<std::vector<std::uint8_t>>(z->get(), *idx, UINT64_MAX);
    if (!content) return std::unexpected("read asset " + std::string(name) + ": " + content.error());
    return std::move(content->bytes);
}

std::expected<BoardSaveResult, std::string> board_zip_save(const BoardSaveArgs& args) {
    // 1. Names that replace or remove old assets.
    std::set<std::string> new_names;
    for (const auto& a : args.assets) new_names.insert(a.name);
    std::set<std::string> removed;
    for (const auto& r : args.removed) removed.insert(normalize_entry_name(r));

    // 2. Every save, to the same file or another, writes a unique temporary file beside the real target and
    // renames it over the target, so neither the source nor an existing target is ever left half-written and
    // two saves to one target never share a temporary file.
    const std::filesystem::path target = real_target(args.target);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected("create save dir: " + ec.message());

    auto src = open_archive(args.source, "open source");
    if (!src) return std::unexpected(src.error());

    remove_stale_temp_files(target);
    std::string tmp_template =
        (target.parent_path() / (temp_prefix(target) + std::to_string(::getpid()) + "-XXXXXX")).string();
    int tmp_fd = ::mkstemp(tmp_template.data());
    if (tmp_fd < 0) return std::unexpected("create target: " + errno_text(errno));
    ::close(tmp_fd);
    TempFileGuard tmp_guard(tmp_template);
    const std::string tmp_path = tmp_template;

    int zerr = 0;
    ZipPtr dst(zip_open(tmp_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr));
    if (!dst) return std::unexpected("create target: " + zip_error_code_text(zerr));

    BoardSaveResult result;
    std::map<std::string, HashedAsset> table;
    std::set<std::string> written;
    std::set<std::string> kept_ids;

    // 3. Entries kept from the source, in their old order; their bytes are copied when the archive is finished.
    const zip_int64_t n = zip_get_num_entries(src->get(), 0);
    std::vector<char> buf(kChunk);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto ui = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(src->get(), ui, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return std::unexpected("zip entry " + std::to_string(i) + ": " + zip_error_text(src->get()));
        const std::string name = normalize_entry_name(st.name);
        if (is_document_entry(name) || name.ends_with('/')) continue;
        if (written.contains(name)) continue;  // a repeated name: the first one is the entry every reader sees

        if (!name.starts_with("assets/")) {
            auto added = add_entry(dst.get(), name, zip_source_zip(dst.get(), src->get(), ui, 0, 0, -1),
                                   ZIP_CM_STORE, "write entry " + name);
            if (!added) return std::unexpected(added.error());
            written.insert(name);
            continue;
        }
        if (new_names.contains(name) || removed.contains(name)) continue;
        auto asset = parse_asset_entry_name(name);
        // A second entry of an asset id is read by nobody (every reader takes the first): it is not carried on.
        if (!asset || !kept_ids.insert(asset->id).second) continue;

        // Kept assets are hashed afresh: the content hash covers the bytes really written.
        ZipFilePtr f(zip_fopen_index(src->get(), ui, 0));
        if (!f && !is_damage(zip_error_code_zip(zip_get_error(src->get()))))
            return std::unexpected("read " + name + ": " + zip_error_text(src->get()));
        Sha256 sha;
        std::uint64_t size = 0;
        bool damaged = !f;
        bool complete = false;
        while (f) {
            zip_int64_t got = zip_fread(f.get(), buf.data(), buf.size());
            if (got < 0) {
                const int code = zip_error_code_zip(zip_file_get_error(f.get()));
                if (!is_damage(code)) return std::unexpected("read " + name + ": " + zip_file_error_text(f.get()));
                damaged = true;
                complete = size == st.size && code == ZIP_ER_CRC;
                break;
            }
            if (got == 0) break;
            sha.update(buf.data(), static_cast<std::size_t>(got));
            size += static_cast<std::uint64_t>(got);
        }
        f.reset();
        if (!damaged) {
            // libzip checked the CRC at the end of the read, so the directory's CRC is the content's.
            auto added = add_entry(dst.get(), name, zip_source_zip(dst.get(), src->get(), ui, 0, 0, -1),
                                   ZIP_CM_STORE, "write entry " + name);
            if (!added) return std::unexpected(added.error());
            written.insert(name);
            table[asset->id] = HashedAsset{asset->ext, sha.hex()};
            result.assets.push_back(AssetInfo{name, asset->id, asset->ext, size, st.crc});
            continue;
        }

        // A damaged asset (wrong CRC, a stream that does not inflate, a method we cannot read) never blocks the
        // save: it is carried over as it is stored, without inflating it again. Only an entry whose stored bytes
        // cannot be read either is left out. Its content counts in the hash only when it was read in full, as
        // the page then holds the same bytes.
        auto carried = carry_damaged_entry(dst.get(), src->get(), ui, st);
        if (!carried && !is_damage(carried.error().code))
            return std::unexpected("read " + name + ": " + carried.error().text);
        result.damaged.push_back(name);
        if (!carried) continue;
        auto added = add_entry(dst.get(), name, carried->source, carried->method, "write entry " + name);
        if (!added) return std::unexpected(added.error());
        written.insert(name);
        if (complete) table[asset->id] = HashedAsset{asset->ext, sha.hex()};
        result.assets.push_back(AssetInfo{name, asset->id, asset->ext, st.size, carried->crc});
    }

    // 4. New assets in the order given; a later one of the same name replaces an earlier one.
    for (const auto& a : args.assets) {
        auto asset = parse_asset_entry_name(a.name);
        if (!asset) return std::unexpected("invalid asset name: " + a.name);
        Fd fd(::open(a.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return std::unexpected("read new asset " + a.path + ": " + errno_text(errno));
        Sha256 sha;
        Crc32 crc;
        std::uint64_t size = 0;
        for (;;) {
            ssize_t got = ::read(fd.get(), buf.data(), buf.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                return std::unexpected("read new asset " + a.path + ": " + errno_text(errno));
            }
            if (got == 0) break;
            sha.update(buf.data(), static_cast<std::size_t>(got));
            crc.update(reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(got));
            size += static_cast<std::uint64_t>(got);
        }
        // The bytes are copied from the staged file when the archive is finished; the length is pinned to
        // what was hashed so a file that grows meanwhile cannot change what the hash describes.
        zip_source_t* source = zip_source_file(dst.get(), a.path.c_str(), 0, static_cast<zip_int64_t>(size));
        if (size == 0 && source) {
            // zip_source_file treats length 0 as "to the end"; an empty asset gets an empty buffer instead.
            zip_source_free(source);
            source = zip_source_buffer(dst.get(), nullptr, 0, 0);
        }
        auto added = add_entry(dst.get(), a.name, source, ZIP_CM_STORE, "write entry " + a.name);
        if (!added) return std::unexpected(added.error());
        std::erase_if(result.assets, [&](const AssetInfo& x) { return x.name == a.name; });
        table[asset->id] = HashedAsset{asset->ext, sha.hex()};
        result.assets.push_back(AssetInfo{a.name, asset->id, asset->ext, size, crc.value()});
    }

    // 5. The content hash, then the three document entries last.
    result.content_hash = board_content_hash(args.meta, args.scene, table);
    std::string manifest = args.manifest;
    for (std::size_t pos = 0; (pos = manifest.find(kContentHashPlaceholder, pos)) != std::string::npos;) {
        manifest.replace(pos, kContentHashPlaceholder.size(), result.content_hash);
        pos += result.content_hash.size();
    }
    struct DocEntry {
        std::string_view name;
        const std::string* text;
        const char* step;
    };
    for (const DocEntry& d : {DocEntry{kManifestEntry, &manifest, "write manifest"},
                              DocEntry{kMetaEntry, &args.meta, "write meta"},
                              DocEntry{kSceneEntry, &args.scene, "write scene"}}) {
        zip_source_t* source = zip_source_buffer(dst.get(), d.text->data(), d.text->size(), 0);
        auto added = add_entry(dst.get(), std::string(d.name), source, ZIP_CM_DEFLATE, d.step);
        if (!added) return std::unexpected(added.error());
    }

    // 6. Finish, flush to disk, and only then replace the target.
    if (zip_close(dst.get()) != 0) return std::unexpected("finish zip: " + zip_error_text(dst.get()));
    dst.release();  // zip_close freed it
    src = ZipPtr();

    struct stat old {};
    const bool had_target = ::stat(target.c_str(), &old) == 0;
    {
        Fd fd(::open(tmp_path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) return std::unexpected("finish zip: " + errno_text(errno));
        const mode_t mode = had_target ? (old.st_mode & 07777) : (0666 & ~current_umask());
        ::fchmod(fd.get(), mode);
        if (::fsync(fd.get()) != 0) return std::unexpected("finish zip: " + errno_text(errno));
    }
    if (::rename(tmp_path.c_str(), target.c_str()) != 0) return std::unexpected("replace board: " + errno_text(errno));
    tmp_guard.keep();
    fsync_dir(target.parent_path());

    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::unexpected("stat saved board: " + errno_text(errno));
    result.size = static_cast<std::uint64_t>(st.st_size);
    result.mtime = mtime_ms(st);
    return result;
}

}  // namespace nookpane::board
