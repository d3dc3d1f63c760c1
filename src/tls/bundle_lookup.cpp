#include "tls/bundle_lookup.hpp"

#include "core/file_system.hpp"
#include "tls/pem_bundle_index.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace admin_cli {
namespace {

// Far beyond any real bundle (the system's holds a few hundred kilobytes), and a bound on what
// a mistaken SSL_CERT_FILE can make the run hold in memory.
constexpr std::size_t kMaxBundleSize = 64 * 1024 * 1024;

struct NameFree {
    void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};

struct Bundle {
    std::string text;
    std::vector<BundleCertificate> certificates;
    std::vector<bool> added;  // parsed and put into the store already
    // Parsed subjects, for names whose encodings differ but which OpenSSL counts as equal.
    std::vector<std::unique_ptr<X509_NAME, NameFree>> names;
    std::vector<std::string> shapes;     // of each subject, made on the first miss
    std::vector<std::string> unmatched;  // names asked for that the bundle does not hold

    bool same_name(std::size_t index, const X509_NAME* name) {
        if (!names[index]) {
            const auto* der = reinterpret_cast<const unsigned char*>(certificates[index].subject.data());
            names[index].reset(d2i_X509_NAME(nullptr, &der, static_cast<long>(certificates[index].subject.size())));
            if (!names[index]) return false;
        }
        return X509_NAME_cmp(names[index].get(), name) == 0;
    }

    // Every certificate of the name: byte-equal subjects first (the name as the issuer field of
    // the certificate being verified spells it, the usual case); OpenSSL's own comparison, which
    // folds case and spaces, only when none is byte-equal.
    std::vector<std::size_t> matches(const X509_NAME* name) {
        const unsigned char* der = nullptr;
        std::size_t der_size = 0;
        std::vector<std::size_t> found;
        if (X509_NAME_get0_der(name, &der, &der_size) != 1) return found;
        std::string_view wanted(reinterpret_cast<const char*>(der), der_size);
        for (std::size_t i = 0; i < certificates.size(); ++i)
            if (certificates[i].subject == wanted) found.push_back(i);
        if (!found.empty()) return found;
        for (const auto& miss : unmatched)
            if (miss == wanted) return found;
        if (shapes.empty())
            for (const auto& certificate : certificates) shapes.push_back(name_shape(certificate.subject));
        std::string shape = name_shape(wanted);
        for (std::size_t i = 0; i < certificates.size(); ++i)
            if (shapes[i] == shape && same_name(i, name)) found.push_back(i);
        if (found.empty()) unmatched.emplace_back(wanted);
        return found;
    }

    void add_to_store(std::size_t index, X509_STORE* store) {
        if (added[index]) return;
        added[index] = true;
        const BundleCertificate& entry = certificates[index];
        std::unique_ptr<BIO, decltype(&BIO_free)> pem(
            BIO_new_mem_buf(text.data() + entry.begin, static_cast<int>(entry.end - entry.begin)), &BIO_free);
        // A block that does not parse is not trusted; its errors must not reach the handshake.
        ERR_set_mark();
        X509* certificate = pem ? PEM_read_bio_X509_AUX(pem.get(), nullptr, nullptr, nullptr) : nullptr;
        if (certificate != nullptr) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
        ERR_pop_to_mark();
    }
};

// One lookup per store serves every bundle added to it.
using Bundles = std::vector<std::unique_ptr<Bundle>>;

int get_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* result) {
    auto* bundles = static_cast<Bundles*>(X509_LOOKUP_get_method_data(lookup));
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    if (type != X509_LU_X509 || bundles == nullptr || store == nullptr) return 0;
    bool any = false;
    for (auto& bundle : *bundles) {
        for (std::size_t index : bundle->matches(name)) {
            bundle->add_to_store(index, store);
            any = true;
        }
    }
    if (!any) return 0;
    // Hand back one of them from the store, as the hashed-directory lookup does; the verifier
    // then chooses among all of the name's certificates in the store.
    int ok = 0;
    if (X509_STORE_lock(store) != 1) return 0;
    X509_OBJECT* stored = X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
    X509* certificate = stored != nullptr ? X509_OBJECT_get0_X509(stored) : nullptr;
    if (certificate != nullptr) ok = X509_OBJECT_set1_X509(result, certificate);
    X509_STORE_unlock(store);
    // The caller takes its own reference to the result; drop the one set1 took.
    if (ok == 1) X509_free(certificate);
    return ok;
}

void free_bundles(X509_LOOKUP* lookup) {
    delete static_cast<Bundles*>(X509_LOOKUP_get_method_data(lookup));
    X509_LOOKUP_set_method_data(lookup, nullptr);
}

// Made once and kept for the process: stores hold a pointer to it for as long as they live.
X509_LOOKUP_METHOD* bundle_method() {
    static X509_LOOKUP_METHOD* method = [] {
        X509_LOOKUP_METHOD* made = X509_LOOKUP_meth_new("admin-cli PEM bundle by subject");
        if (made != nullptr) {
            X509_LOOKUP_meth_set_get_by_subject(made, get_by_subject);
            X509_LOOKUP_meth_set_free(made, free_bundles);
        }
        return made;
    }();
    return method;
}

}  // namespace

bool add_bundle_lookup(X509_STORE* store, const std::string& path) {
    auto text = read_whole_file(path, kMaxBundleSize);
    if (!text) return false;  // missing, a directory, a failing device, too large
    auto certificates = index_pem_bundle(text->view());
    if (!certificates) return false;
    X509_LOOKUP_METHOD* method = bundle_method();
    X509_LOOKUP* lookup = method != nullptr ? X509_STORE_add_lookup(store, method) : nullptr;
    if (lookup == nullptr) return false;
    auto* bundles = static_cast<Bundles*>(X509_LOOKUP_get_method_data(lookup));
    if (bundles == nullptr) {
        auto made = std::make_unique<Bundles>();
        if (X509_LOOKUP_set_method_data(lookup, made.get()) != 1) return false;
        bundles = made.release();
    }
    auto bundle = std::make_unique<Bundle>();
    bundle->text = std::move(text->buffer());  // certificates: nothing to wipe
    bundle->added.assign(certificates->size(), false);
    bundle->names.resize(certificates->size());
    bundle->certificates = std::move(*certificates);
    bundles->push_back(std::move(bundle));
    return true;
}

}  // namespace admin_cli
