#include "admin/admin_key.hpp"

#include "admin/key_file_io.hpp"
#include "admin/key_file_text.hpp"
#include "admin/pkcs8_p256.hpp"
#include "core/file_system.hpp"
#include "core/log.hpp"
#include "core/worker.hpp"

#include <algorithm>

namespace admin_cli {
namespace {

constexpr std::string_view log_target = "holvane::admin";

std::span<const std::uint8_t, p256::scalar_size> scalar_of(const SecretBytes& scalar) {
    return std::span<const std::uint8_t, p256::scalar_size>{scalar.data(), p256::scalar_size};
}

SecretString new_key_file_text() {
    const SecretBytes scalar = p256::generate_scalar();
    p256::UncompressedPoint point{};
    const auto derived = p256::derive_public_point(scalar_of(scalar), false);
    std::copy(derived.begin(), derived.end(), point.begin());
    const SecretBytes der = encode_pkcs8_p256(scalar_of(scalar), point);
    return encode_key_file_text(der.view());
}

void warn_missing(const std::string& path) {
    log_record(LogLevel::Warn, log_target, "File does not exist. Generating new admin key", {{"key_file", path}});
}

// How far the job on the worker got, so that a lost worker is reported as a failure of the
// step it was in.
enum class Step { query, create, read };

// The blocking part, one job for the worker: the presence check, the creation of a missing
// file, and the read. Read back even right after creating it: another run may have created the
// file first, and the key in use must be the one on disk.
SecretString key_file_text(const std::string& path, Step& step) {
    if (!path_exists(path)) {
        warn_missing(path);
        step = Step::create;
        create_key_file(path, new_key_file_text().view());
    }
    step = Step::read;
    return read_key_file(path);
}

CoreError lost_worker(const std::string& path, Step step) {
    switch (step) {
    case Step::query:
        // An unanswered presence check counts as a missing file, whose creation is lost too.
        warn_missing(path);
        [[fallthrough]];
    case Step::create:
        return CoreError::io(std::string{kBackgroundTaskFailed});
    case Step::read:
        break;
    }
    return key_file_read_error(kBackgroundTaskFailed);
}

AdminKey key_of_text(std::string_view text) {
    const P256KeyPair pair = decode_key_file_text(text);
    return AdminKey{p256::make_key_pair(scalar_of(pair.scalar), pair.public_point), pair.public_point};
}

}  // namespace

AdminKey::AdminKey(p256::PkeyPtr key, const p256::UncompressedPoint& public_point)
    : key_(std::move(key)), public_point_(public_point) {}

p256::CompressedPoint AdminKey::compressed_public_point() const noexcept {
    p256::CompressedPoint compressed{};
    compressed[0] = (public_point_.back() & 1) != 0 ? 0x03 : 0x02;
    std::copy_n(public_point_.begin() + 1, p256::scalar_size, compressed.begin() + 1);
    return compressed;
}

AdminKey load_admin_key(const std::string& path) {
    log_record(LogLevel::Info, log_target, "Loading admin key", {{"path", path}});
    Step step = Step::query;
    // `step` is read only after the worker has been joined.
    try {
        const SecretString text =
            run_on_worker([&] { return key_file_text(path, step); }, [&] { return lost_worker(path, step); });
        return key_of_text(text.view());
    } catch (CoreError& error) {
        // The texts name the failure but not the file.
        throw std::move(error.with_cause(log_target, path + ": " + error.text()));
    }
}

AdminKey read_admin_key(const std::string& path) {
    return key_of_text(read_key_file(path).view());
}

std::optional<AdminKey> load_existing_admin_key(const std::string& path) {
    if (!path_exists(path)) return std::nullopt;
    return read_admin_key(path);
}

}  // namespace admin_cli
