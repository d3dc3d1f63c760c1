// Trust from a PEM bundle: the index of subjects against OpenSSL's own reading of the same
// text, and verifications against bundles made of the system's authorities and throwaway ones.

#include "tls/bundle_lookup.hpp"
#include "tls/pem_bundle_index.hpp"
#include "tls/tls_trust.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace admin_cli {
namespace {

namespace fs = std::filesystem;

// The system bundle, as large as real ones; ca-certificates provides it.
const char* const system_bundle = "/etc/ssl/certs/ca-certificates.crt";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every certificate block of the text with its subject's DER, as OpenSSL reads them.
std::vector<std::string> subjects_read_by_openssl(const std::string& text) {
    std::vector<std::string> subjects;
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                 &BIO_free);
    while (X509* certificate = PEM_read_bio_X509_AUX(in.get(), nullptr, nullptr, nullptr)) {
        const unsigned char* der = nullptr;
        std::size_t size = 0;
        X509_NAME_get0_der(X509_get_subject_name(certificate), &der, &size);
        subjects.emplace_back(reinterpret_cast<const char*>(der), size);
        X509_free(certificate);
    }
    ERR_clear_error();
    return subjects;
}

std::vector<std::string> indexed_subjects(const std::string& text) {
    auto index = index_pem_bundle(text);
    EXPECT_TRUE(index.has_value());
    std::vector<std::string> subjects;
    if (index)
        for (const auto& entry : *index) subjects.push_back(entry.subject);
    return subjects;
}

// The subjects of the certificates in `store`, one line each, in sorted order.
std::vector<std::string> stored_subjects(X509_STORE* store) {
    std::vector<std::string> subjects;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        if (X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i))) {
            char line[256];
            subjects.emplace_back(X509_NAME_oneline(X509_get_subject_name(certificate), line, sizeof line));
        }
    }
    std::sort(subjects.begin(), subjects.end());
    return subjects;
}

// Throwaway authorities made by the openssl command for this run: the private CA that signs the
// leaf, a stale CA of the same name with another key, the same CA cross-signed by another root,
// the CA's name respelled in case and spaces, a version 1 certificate (no version field), and a key that is not a certificate.
// Two twins of the CA, whose names have its attribute types and lengths but other values, sign
// leaves of their own; the orphan is in no bundle.
class BundleTrust : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory_ = fs::temp_directory_path() / ("admin-cli-bundle-" + std::to_string(::getpid()));
        fs::create_directories(directory_);
        write_text(directory_ / "make.sh", R"(set -e
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }
printf 'basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign\n' > ca.ext
key ca.key
openssl req -x509 -new -key ca.key -subj "/O=Throwaway/CN=Bundle Test CA" -days 2 -out ca.pem
openssl req -x509 -new -key ca.key -subj "/O=THROWAWAY/CN= bundle  TEST ca" -days 2 -out respelled.pem
key stale.key
openssl req -x509 -new -key stale.key -subj "/O=Throwaway/CN=Bundle Test CA" -days 2 -out stale.pem
key other.key
openssl req -x509 -new -key other.key -subj "/CN=Other Root" -days 2 -out other.pem
openssl req -new -key ca.key -subj "/O=Throwaway/CN=Bundle Test CA" -out ca.csr
openssl x509 -req -in ca.csr -CA other.pem -CAkey other.key -CAcreateserial -days 2 -extfile ca.ext -out cross.pem
key leaf.key
openssl req -new -key leaf.key -subj "/CN=localhost" -out leaf.csr
printf 'subjectAltName=DNS:localhost\n' > leaf.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile leaf.ext -out leaf.pem
openssl x509 -req -in leaf.csr -signkey leaf.key -days 2 -out v1.pem
key twin.key
openssl req -x509 -new -key twin.key -subj "/O=Throwaway/CN=Bundle Test CB" -days 2 -out twin.pem
openssl x509 -req -in leaf.csr -CA twin.pem -CAkey twin.key -CAcreateserial -days 2 -extfile leaf.ext -out twin-leaf.pem
key orphan.key
openssl req -x509 -new -key orphan.key -subj "/O=Throwaway/CN=Bundle Test CC" -days 2 -out orphan.pem
openssl x509 -req -in leaf.csr -CA orphan.pem -CAkey orphan.key -CAcreateserial -days 2 -extfile leaf.ext \
  -out orphan-leaf.pem
)");
        std::string command = "cd '" + directory_.string() + "' && bash make.sh >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_TRUE(fs::exists(system_bundle)) << "install ca-certificates";
        system_ = read_text(system_bundle);
    }
    static void TearDownTestSuite() { fs::remove_all(directory_); }

    static std::string pem(const std::string& name) { return read_text(directory_ / (name + ".pem")); }

    // The system bundle with `inserted` after its `after`-th certificate (all of them: -1).
    static std::string system_with(const std::string& inserted, int after) {
        std::string text = system_;
        std::size_t at = after < 0 ? text.size() : 0;
        for (int i = 0; i < after; ++i) at = text.find("-----END CERTIFICATE-----\n", at) + 26;
        return text.insert(at, inserted);
    }

    // The verification result of the leaf named `leaf` (its file without .pem) against `store`.
    static int verify(X509_STORE* store, const std::string& leaf = "leaf") {
        std::string leaf_text = pem(leaf);
        std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(leaf_text.data(), -1), &BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr),
                                                                &X509_free);
        std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                                &X509_STORE_CTX_free);
        X509_STORE_CTX_init(context.get(), store, certificate.get(), nullptr);
        X509_verify_cert(context.get());
        return X509_STORE_CTX_get_error(context.get());
    }

    // The verification result of the leaf against a store that trusts only the bundle at `path`:
    // looked up by subject, or (`whole`) loaded in full as OpenSSL's file lookup does.
    static int verify_leaf(const fs::path& path, bool whole = false) {
        std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
        bool loaded = whole ? X509_STORE_load_file(store.get(), path.c_str()) == 1
                            : add_bundle_lookup(store.get(), path.string());
        ERR_clear_error();
        int result = verify(store.get());
        return loaded || result != X509_V_OK ? result : -1;
    }

    // The verdict on a bundle, which must be the one OpenSSL reaches by loading all of it.
    static int verdict(const std::string& name, const std::string& text) {
        fs::path path = directory_ / name;
        write_text(path, text);
        int verdict = verify_leaf(path);
        EXPECT_EQ(verdict, verify_leaf(path, true)) << name;
        return verdict;
    }

    static inline fs::path directory_;
    static inline std::string system_;
};

TEST_F(BundleTrust, IndexesEverySubjectAsOpenSslReadsIt) {
    std::string mixed = "# a comment before the first block\n" + pem("ca") + "some text between blocks\n" +
                        read_text(directory_ / "leaf.key") + pem("v1") + pem("cross");
    std::string crlf;
    for (char c : pem("stale") + pem("leaf")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string trusted = pem("other");
    trusted.replace(trusted.find("BEGIN CERTIFICATE"), 17, "BEGIN TRUSTED CERTIFICATE");
    trusted.replace(trusted.find("END CERTIFICATE"), 15, "END TRUSTED CERTIFICATE");
    for (const std::string& text : {system_with(pem("ca"), 70), mixed, crlf, trusted}) {
        auto subjects = indexed_subjects(text);
        EXPECT_FALSE(subjects.empty());
        EXPECT_EQ(subjects, subjects_read_by_openssl(text));
    }
    EXPECT_EQ(index_pem_bundle("no PEM here\n")->size(), 0u);
}

TEST_F(BundleTrust, RefusesADamagedBlock) {
    std::string ca = pem("ca");
    std::string bad_base64 = ca, not_a_certificate = read_text(directory_ / "leaf.key"), truncated = ca;
    bad_base64[ca.find('\n') + 5] = '*';
    not_a_certificate.replace(not_a_certificate.find("BEGIN PRIVATE KEY"), 17, "BEGIN CERTIFICATE");
    not_a_certificate.replace(not_a_certificate.find("END PRIVATE KEY"), 15, "END CERTIFICATE");
    truncated.erase(ca.find('\n') + 1, ca.find("-----END") - ca.find('\n') - 66);  // one line of Base64 left
    std::string mismatched = ca;
    mismatched.replace(mismatched.find("END CERTIFICATE"), 15, "END X509 CRL");
    for (const std::string& damaged :
         {bad_base64, not_a_certificate, truncated, mismatched, ca.substr(0, ca.find("-----END"))}) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(index_pem_bundle(system_ + damaged).has_value());
    }
}

TEST_F(BundleTrust, FindsTheAuthorityAnywhereInABigBundle) {
    for (int after : {0, 70, -1}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(verdict("anywhere.pem", system_with(pem("ca"), after)), X509_V_OK);
    }
}

TEST_F(BundleTrust, ChoosesAmongCertificatesOfTheSameName) {
    // A stale authority of the same name with another key, before or after the right one.
    EXPECT_EQ(verdict("stale-first.pem", system_with(pem("stale") + pem("ca"), 10)), X509_V_OK);
    EXPECT_EQ(verdict("stale-last.pem", system_with(pem("ca") + pem("stale"), -1)), X509_V_OK);
    EXPECT_NE(verdict("stale-only.pem", system_with(pem("stale"), 10)), X509_V_OK);
    // The authority cross-signed by another root: trusted through that root, with or without
    // its self-signed form beside it.
    EXPECT_EQ(verdict("cross-and-root.pem", system_with(pem("cross") + pem("other"), 20)), X509_V_OK);
    EXPECT_EQ(verdict("cross-and-both.pem", system_with(pem("other") + pem("cross") + pem("ca"), 30)), X509_V_OK);
    verdict("cross-and-self-signed.pem", system_with(pem("cross") + pem("ca"), -1));
}

TEST_F(BundleTrust, MatchesNamesAsOpenSslComparesThem) {
    // Case and runs of spaces do not count, so the respelled authority signs; a name of another
    // shape does not come near it.
    EXPECT_EQ(verdict("respelled-bundle.pem", system_with(pem("respelled"), 50)), X509_V_OK);
    auto shape_of = [](const std::string& text) {
        std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(text.data(), -1), &BIO_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr),
                                                                &X509_free);
        const unsigned char* der = nullptr;
        std::size_t size = 0;
        X509_NAME_get0_der(X509_get_subject_name(certificate.get()), &der, &size);
        return name_shape({reinterpret_cast<const char*>(der), size});
    };
    EXPECT_EQ(shape_of(pem("respelled")), shape_of(pem("ca")));
    EXPECT_NE(shape_of(pem("other")), shape_of(pem("ca")));
    EXPECT_EQ(name_shape("not DER"), "");
}

// A name of the same form is not the same name: a lookup adds to the store the authority of the
// name asked for and none of its twins, whether the bundle spells the name as asked or respelled.
TEST_F(BundleTrust, AddsOnlyTheAuthorityOfTheNameAskedFor) {
    const std::string ca = "/O=Throwaway/CN=Bundle Test CA", twin = "/O=Throwaway/CN=Bundle Test CB";
    struct Case {
        std::vector<std::string> authorities;
        const char* leaf;
        int verdict;
        std::vector<std::string> stored;  // the subjects in the store after the verification
    };
    const Case cases[] = {
        {{"ca", "twin"}, "leaf", X509_V_OK, {ca}},
        {{"ca", "twin"}, "twin-leaf", X509_V_OK, {twin}},
        {{"twin", "respelled"}, "leaf", X509_V_OK, {"/O=THROWAWAY/CN= bundle  TEST ca"}},
        {{"ca", "twin"}, "orphan-leaf", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, {}},
    };
    for (const Case& c : cases) {
        std::string authorities;
        for (const std::string& name : c.authorities) authorities += pem(name);
        SCOPED_TRACE(::testing::PrintToString(c.authorities) + " " + c.leaf);
        const fs::path path = directory_ / "twins.pem";
        write_text(path, system_with(authorities, 40));
        std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
        ASSERT_TRUE(add_bundle_lookup(store.get(), path.string()));
        EXPECT_EQ(verify(store.get(), c.leaf), c.verdict);
        ERR_clear_error();
        EXPECT_EQ(stored_subjects(store.get()), c.stored);
    }
}

TEST_F(BundleTrust, TrustsNothingWithoutTheAuthorityOrFromAnUnreadableFile) {
    EXPECT_EQ(verdict("system.pem", system_), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    for (const fs::path& unreadable : {directory_ / "absent.pem", directory_}) {
        std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
        EXPECT_FALSE(add_bundle_lookup(store.get(), unreadable.string()));
        EXPECT_EQ(verify_leaf(unreadable), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    }
    std::string damaged = system_with(pem("ca"), -1);
    damaged.erase(damaged.rfind("-----END"));
    EXPECT_EQ(verdict("damaged.pem", damaged), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
}

TEST(TrustSource, NamesWhatTheEnvironmentChooses) {
    struct Case {
        const char* file;
        const char* directory;
        const char* name;
        const char* description;
    };
    for (const Case& c : {Case{"/x/bundle.pem", nullptr, "SSL_CERT_FILE", "SSL_CERT_FILE (/x/bundle.pem)"},
                          Case{nullptr, "/x/certs", "SSL_CERT_DIR", "SSL_CERT_DIR (/x/certs)"},
                          Case{"/x/bundle.pem", "/x/certs", "SSL_CERT_FILE and SSL_CERT_DIR",
                               "SSL_CERT_FILE (/x/bundle.pem) and SSL_CERT_DIR (/x/certs)"},
                          Case{"", "", "the system store", "the system store"},
                          Case{nullptr, nullptr, "the system store", "the system store"}}) {
        SCOPED_TRACE(c.name);
        for (auto [variable, value] : {std::pair{"SSL_CERT_FILE", c.file}, std::pair{"SSL_CERT_DIR", c.directory}}) {
            if (value != nullptr)
                ::setenv(variable, value, 1);
            else
                ::unsetenv(variable);
        }
        TrustSource source = trust_source();
        EXPECT_EQ(source.name(), c.name);
        EXPECT_EQ(source.description(), c.description);
        if (source.from_environment) {
            EXPECT_EQ(source.file, c.file != nullptr ? c.file : "");
            EXPECT_EQ(source.directory, c.directory != nullptr ? c.directory : "");
        } else {
            EXPECT_NE(source.file.empty(), source.directory.empty());  // the system's directory or bundle
        }
    }
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
}

}  // namespace
}  // namespace admin_cli
