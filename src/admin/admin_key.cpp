#include "admin/admin_key.hpp"

#include "admin/key_file_io.hpp"
#include "admin/key_file_text.hpp"
#include "admin/pkcs8_p256.hpp"
#include "core/log.hpp"
#include "core/worker.hpp"

#include <algorithm>

namespace admin_cli {
namespace {

constexpr std::string_view log_target = "holvane::admin";

std::span<const std::uint8_t, p256::scalar_size> scalar_of(const SecretBytes& scalar) {
    return std::span<const std::uint8_t, p256::scalar_size>{scalar.data(), p256::scalar_size};
}

bool present_on_worker(const std::string& path) {
    try {
        return run_on_worker([&] { return key_file_present(path); });
    } catch (const BackgroundTaskFailed&) {
        return false;  // an unanswered metadata query counts as a missing file
    }
}

SecretString new_key_file_text() {
    const SecretBytes scalar = p256::generate_scalar();
    p256::UncompressedPoint point{};
    const auto derived = p256::derive_public_point(scalar_of(scalar), false);
    std::copy(derived.begin(), derived.end(), point.begin());
    const SecretBytes der = encode_pkcs8_p256(scalar_of(scalar), point);
    return encode_key_file_text(der.view());
}

void create_on_worker(const std::string& path, std::string_view text) {
    try {
        run_on_worker([&] { create_key_file(path, text); });
    } catch (const BackgroundTaskFailed& failed) {
        throw CoreError::io(failed.what());
    }
}

SecretString read_on_worker(const std::string& path) {
    try {
        return run_on_worker([&] { return read_key_file(path); });
    } catch (const BackgroundTaskFailed& failed) {
        throw key_file_read_error(failed.what());
    }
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
    if (!present_on_worker(path)) {
        log_record(LogLevel::Warn, log_target, "File does not exist. Generating new admin key",
                   {{"key_file", path}});
        create_on_worker(path, new_key_file_text().view());
    }
    // Read back even right after creating it: another run may have created the file first, and
    // the key in use must be the one on disk.
    const SecretString text = read_on_worker(path);
    const P256KeyPair pair = decode_key_file_text(text.view());
    return AdminKey{p256::make_key_pair(scalar_of(pair.scalar), pair.public_point), pair.public_point};
}

}  // namespace admin_cli
