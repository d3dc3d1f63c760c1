#include "admin/admin_key.hpp"
#include "core/error.hpp"
#include "key_test_support.hpp"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <barrier>
#include <functional>
#include <optional>
#include <thread>

namespace admin_cli {
namespace {

using namespace admin_cli::testing;
using Bytes = std::vector<std::uint8_t>;

const std::string parse_prefix = "Failed to parse token key file as PKCS#8 PEM: ";
const std::string read_prefix = "Failed to read admin key file: ";

Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// DER tag-length-value with the short or one/two-byte long length form.
Bytes tlv(std::uint8_t tag, const Bytes& contents) {
    Bytes out{tag};
    const std::size_t n = contents.size();
    if (n < 0x80)
        out.push_back(static_cast<std::uint8_t>(n));
    else if (n < 0x100)
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    else
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    return cat({out, contents});
}

const Bytes oid_ec_public_key = tlv(0x06, hex("2a8648ce3d0201"));
const Bytes oid_prime256v1 = tlv(0x06, hex("2a8648ce3d030107"));
const Bytes oid_secp384r1 = tlv(0x06, hex("2b81040022"));
const Bytes curve_order = hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
const Bytes generator =
    hex("046b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
        "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5");

struct KeyParts {
    Bytes scalar{};
    std::optional<Bytes> parameters{};  // contents of [0]
    std::optional<Bytes> public_key{};  // point encoding inside [1]
    Bytes trailer{};                    // appended after the PrivateKeyInfo
};

Bytes pkcs8(const KeyParts& parts) {
    Bytes ec = cat({tlv(0x02, {1}), tlv(0x04, parts.scalar)});
    if (parts.parameters) ec = cat({ec, tlv(0xa0, *parts.parameters)});
    if (parts.public_key) ec = cat({ec, tlv(0xa1, tlv(0x03, cat({{0}, *parts.public_key})))});
    const Bytes algorithm = tlv(0x30, cat({oid_ec_public_key, oid_prime256v1}));
    return cat({tlv(0x30, cat({tlv(0x02, {0}), algorithm, tlv(0x04, tlv(0x30, ec))})), parts.trailer});
}

// PEM through OpenSSL's own writer, independent of the program's encoder.
std::string pem(const Bytes& der, const char* label = "PRIVATE KEY") {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio{BIO_new(BIO_s_mem()), BIO_free};
    PEM_write_bio(bio.get(), label, "", der.data(), static_cast<long>(der.size()));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return {data, static_cast<std::size_t>(length)};
}

Bytes der_of_pem(const std::string& text) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio{BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  BIO_free};
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    EXPECT_EQ(PEM_read_bio(bio.get(), &name, &header, &data, &length), 1);
    Bytes der(data, data + length);
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    return der;
}

// The published P-256 test key: its scalar and uncompressed point sit at fixed offsets.
struct TestKey {
    Bytes der = der_of_pem(read_file(fixture("test-key-ecc-p256.pkcs8.pem")));
    Bytes scalar{der.begin() + 36, der.begin() + 68};
    Bytes point{der.begin() + 73, der.end()};
    Bytes compressed() const {
        Bytes out{static_cast<std::uint8_t>((point.back() & 1) ? 0x03 : 0x02)};
        out.insert(out.end(), point.begin() + 1, point.begin() + 33);
        return out;
    }
};

Bytes point_of(const AdminKey& key) {
    return {key.public_point().begin(), key.public_point().end()};
}

ErrorKind kind_of_failure(const std::function<void()>& action, std::string& text) {
    try {
        action();
    } catch (const CoreError& error) {
        text = error.text();
        return error.kind();
    }
    text = "(no error)";
    return ErrorKind::NotImplemented;
}

TEST(AdminKeyFile, CreatesMissingFileInTheWrittenFormAndReusesIt) {
    ScratchDir dir;
    const auto path = dir / "admin.pem";
    ::testing::internal::CaptureStderr();
    const AdminKey created = load_admin_key(path.string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "creating a key prints nothing by default";

    const std::string text = read_file(path);
    ASSERT_EQ(text.size(), 241u);
    std::vector<std::size_t> line_lengths;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) line_lengths.push_back(line.size());
    EXPECT_EQ(line_lengths, (std::vector<std::size_t>{27, 64, 64, 56, 25}));
    EXPECT_TRUE(text.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(text.ends_with("\n-----END PRIVATE KEY-----\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"admin.pem"}) << "no temporary file is left";

    const Bytes der = der_of_pem(text);
    ASSERT_EQ(der.size(), 138u);
    const Bytes layout_head = hex("308187020100301306072a8648ce3d020106082a8648ce3d030107046d306b0201010420");
    EXPECT_EQ(Bytes(der.begin(), der.begin() + 36), layout_head);
    EXPECT_EQ(Bytes(der.begin() + 68, der.begin() + 73), hex("a144034200"));
    EXPECT_EQ(Bytes(der.begin() + 73, der.end()), point_of(created));

    const std::string described = run("openssl pkey -in '" + path.string() + "' -noout -text");
    EXPECT_NE(described.find("ASN1 OID: prime256v1"), std::string::npos) << described;
    EXPECT_EQ(openssl_public_point(path), point_of(created));

    const auto modified = fs::last_write_time(path);
    const AdminKey reloaded = load_admin_key(path.string());
    EXPECT_EQ(point_of(reloaded), point_of(created));
    EXPECT_EQ(read_file(path), text);
    EXPECT_EQ(fs::last_write_time(path), modified);
}

TEST(AdminKeyFile, GeneratesADifferentKeyEachTime) {
    ScratchDir dir;
    EXPECT_NE(point_of(load_admin_key((dir / "a.pem").string())), point_of(load_admin_key((dir / "b.pem").string())));
}

TEST(AdminKeyFile, MissingDirectoryIsAnIoErrorAndIsNotCreated) {
    ScratchDir dir;
    const auto path = dir / "absent" / "admin.pem";
    std::string text;
    EXPECT_EQ(kind_of_failure([&] { load_admin_key(path.string()); }, text), ErrorKind::Io);
    EXPECT_EQ(text, "No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

TEST(AdminKeyFile, AcceptsP256KeysInEveryAllowedForm) {
    const TestKey key;
    auto short_scalar = Bytes(8, 0);
    short_scalar.insert(short_scalar.end(), key.scalar.begin() + 8, key.scalar.end());
    const struct {
        const char* name;
        std::function<std::string(const fs::path& dir)> text;
    } cases[] = {
        {"published test key", [](const fs::path&) { return read_file(fixture("test-key-ecc-p256.pkcs8.pem")); }},
        {"no embedded public key", [&](const fs::path&) { return pem(pkcs8({.scalar = key.scalar})); }},
        {"compressed public key",
         [&](const fs::path&) { return pem(pkcs8({.scalar = key.scalar, .public_key = key.compressed()})); }},
        {"named curve inside",
         [&](const fs::path&) {
             return pem(pkcs8({.scalar = key.scalar, .parameters = oid_prime256v1, .public_key = key.point}));
         }},
        {"24-byte scalar",
         [&](const fs::path&) { return pem(pkcs8({.scalar = Bytes(short_scalar.begin() + 8, short_scalar.end())})); }},
        {"openssl genpkey",
         [](const fs::path&) { return run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256"); }},
        {"openssl compressed form",
         [](const fs::path& dir) {
             run("openssl ecparam -name prime256v1 -genkey -noout -out '" + (dir / "sec1.pem").string() + "'");
             return run("openssl ec -in '" + (dir / "sec1.pem").string() +
                        "' -conv_form compressed 2>/dev/null | openssl pkcs8 -topk8 -nocrypt");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto path = dir / "admin.pem";
        write_file(path, c.text(dir.path()));
        const AdminKey loaded = load_admin_key(path.string());
        EXPECT_EQ(point_of(loaded), openssl_public_point(path));
    }
}

TEST(AdminKeyFile, RejectsEverythingElseAndLeavesTheFileAlone) {
    const TestKey key;
    const std::string parse = parse_prefix;
    const std::string off_curve_point = [&] {
        Bytes point = generator;
        point.back() ^= 1;
        return std::string(point.begin(), point.end());
    }();
    const struct {
        const char* name;
        std::function<std::string(const fs::path& dir)> text;
        ErrorKind kind;
        std::string message;  // the whole text, or its start when it ends in ": "
    } cases[] = {
        {"empty file", [](const fs::path&) { return std::string{}; }, ErrorKind::Crypto, parse},
        {"SEC1 label",
         [](const fs::path&) {
             return run("openssl ec -in '" + fixture("test-key-ecc-p256.pkcs8.pem").string() + "' 2>/dev/null");
         },
         ErrorKind::Crypto, parse + "PEM label is \"EC PRIVATE KEY\", expected \"PRIVATE KEY\""},
        {"public key label", [](const fs::path&) { return read_file(fixture("test-key-ecc-p256.pub.pem")); },
         ErrorKind::Crypto, parse + "PEM label is \"PUBLIC KEY\", expected \"PRIVATE KEY\""},
        {"Ed25519", [](const fs::path&) { return run("openssl genpkey -algorithm ed25519"); }, ErrorKind::Crypto,
         parse + "unsupported algorithm ED25519, expected id-ecPublicKey"},
        {"P-384", [](const fs::path&) { return run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384"); },
         ErrorKind::Crypto, parse + "unsupported curve secp384r1, expected prime256v1"},
        {"other curve inside",
         [&](const fs::path&) { return pem(pkcs8({.scalar = key.scalar, .parameters = oid_secp384r1})); },
         ErrorKind::Crypto, parse + "unsupported curve secp384r1, expected prime256v1"},
        {"public key of another key",
         [&](const fs::path&) { return pem(pkcs8({.scalar = key.scalar, .public_key = generator})); },
         ErrorKind::Crypto, parse + "public key does not match the private key"},
        {"own point in the other form",  // compressed X with the wrong parity
         [&](const fs::path&) {
             Bytes flipped = key.compressed();
             flipped[0] ^= 1;
             return pem(pkcs8({.scalar = key.scalar, .public_key = flipped}));
         },
         ErrorKind::Crypto, parse + "public key does not match the private key"},
        {"point off the curve",
         [&](const fs::path&) { return pem(pkcs8({.scalar = key.scalar, .public_key = bytes_of(off_curve_point)})); },
         ErrorKind::Crypto, parse + "invalid public key encoding"},
        {"scalar 0", [](const fs::path&) { return pem(pkcs8({.scalar = Bytes(32, 0)})); }, ErrorKind::Crypto,
         parse + "private key is out of range"},
        {"scalar n", [](const fs::path&) { return pem(pkcs8({.scalar = curve_order})); }, ErrorKind::Crypto,
         parse + "private key is out of range"},
        {"23-byte scalar",
         [&](const fs::path&) { return pem(pkcs8({.scalar = Bytes(key.scalar.begin() + 9, key.scalar.end())})); },
         ErrorKind::Crypto, parse + "private key must be 24 to 32 bytes, found 23"},
        {"33-byte scalar",
         [&](const fs::path&) {
             return pem(pkcs8({.scalar = cat({{0}, key.scalar})}));
         },
         ErrorKind::Crypto, parse + "private key must be 24 to 32 bytes, found 33"},
        {"data after the structure",
         [&](const fs::path&) {
             return pem(pkcs8({.scalar = key.scalar, .trailer = {0x05, 0x00}}));
         },
         ErrorKind::Crypto, parse + "unexpected data after PrivateKeyInfo"},
        {"truncated DER", [&](const fs::path&) { return pem(Bytes(key.der.begin(), key.der.end() - 1)); },
         ErrorKind::Crypto, parse + "missing or malformed PrivateKeyInfo"},
        // BER forms that OpenSSL's tag reader takes but DER forbids.
        {"long length form for a short length",
         [&](const fs::path&) {
             Bytes der = key.der;
             const Bytes version{0x02, 0x81, 0x01, 0x00};  // was 02 01 00
             der.erase(der.begin() + 3, der.begin() + 6);
             der.insert(der.begin() + 3, version.begin(), version.end());
             der[2] += 1;
             return pem(der);
         },
         ErrorKind::Crypto, parse + "missing or malformed PrivateKeyInfo version"},
        {"constructed private key octets",  // 24 octets inside a constructed OCTET STRING
         [&](const fs::path&) {
             const Bytes inner = tlv(0x04, Bytes(key.scalar.begin() + 10, key.scalar.end()));
             const Bytes ec = cat({tlv(0x02, {1}), tlv(0x24, inner)});
             const Bytes algorithm = tlv(0x30, cat({oid_ec_public_key, oid_prime256v1}));
             return pem(tlv(0x30, cat({tlv(0x02, {0}), algorithm, tlv(0x04, tlv(0x30, ec))})));
         },
         ErrorKind::Crypto, parse + "wrongly constructed private key"},
        {"primitive SEQUENCE tag",
         [&](const fs::path&) {
             Bytes der = key.der;
             der[0] = 0x10;
             return pem(der);
         },
         ErrorKind::Crypto, parse + "wrongly constructed PrivateKeyInfo"},
        {"bad Base64",
         [](const fs::path&) {
             return "-----BEGIN PRIVATE KEY-----\nMIGHAgE*AMBMGByqGSM49\n-----END PRIVATE KEY-----\n";
         },
         ErrorKind::Crypto, parse},
        {"not UTF-8", [](const fs::path&) { return std::string("\xff\xfe-----BEGIN PRIVATE KEY-----\n"); },
         ErrorKind::Io, read_prefix + "file is not valid UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto path = dir / "admin.pem";
        const std::string text = c.text(dir.path());
        write_file(path, text);
        std::string message;
        EXPECT_EQ(kind_of_failure([&] { load_admin_key(path.string()); }, message), c.kind);
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size()) << message;
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(read_file(path), text) << "a rejected file is never replaced";
    }
}

TEST(AdminKeyFile, ADirectoryCountsAsPresentAndFailsToRead) {
    ScratchDir dir;
    std::string message;
    EXPECT_EQ(kind_of_failure([&] { load_admin_key(dir.path().string()); }, message), ErrorKind::Io);
    EXPECT_EQ(message, read_prefix + "Is a directory");
}

TEST(AdminKeyFile, ConcurrentFirstRunsShareOneKeyFile) {
    constexpr int runs = 6;
    for (int round = 0; round < 20; ++round) {
        ScratchDir dir;
        const auto path = (dir / "admin.pem").string();
        std::barrier start(runs);
        std::vector<Bytes> points(runs);
        std::vector<std::thread> threads;
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                points[i] = point_of(load_admin_key(path));
            });
        for (auto& thread : threads) thread.join();
        const Bytes on_disk = openssl_public_point(path);
        for (const auto& point : points) EXPECT_EQ(point, on_disk);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"admin.pem"});
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace admin_cli
