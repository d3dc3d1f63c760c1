#pragma once
// SHA-256 in lower-case hex, fed in pieces, for the file hash and the live state's fingerprint.

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace admin_cli {

class Sha256 {
  public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void update(std::string_view bytes);
    // 64 lower-case hex digits; the hash is spent afterwards.
    std::string hex_digest();

  private:
    evp_md_ctx_st* context_;
};

std::string sha256_hex(std::string_view bytes);

}  // namespace admin_cli
