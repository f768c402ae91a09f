/*
 * Signs bytes with Ed25519 through OpenSSL and checks such signatures. Signing yields a trailer
 * for the caller to append; checking takes the trailer off the end again and verifies the bytes
 * before it. Keys come in as PEM text and are parsed anew on each call, so nothing is kept between
 * calls. The OpenSSL objects sit in unique_ptr wrappers, so early returns free them too.
 */
#include "app/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

#include "platform/sys/MappedFile.h"

namespace app {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The BIO reads from `pem` in place, so the text must outlive the parse; the returned key does not
// depend on it. Null means unparsable text or a key of another type.
KeyPtr ReadKey(const std::string& pem, bool isPrivate) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    KeyPtr key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                         : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // An RSA key in valid PEM parses above and is dropped here, freed by its unique_ptr.
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        return nullptr;  // only Ed25519 keys are accepted
    }
    return key;
}

// The null cipher writes a private key's PEM unencrypted, so ReadKey needs no passphrase for it.
// An empty string means failure.
std::string WriteKey(EVP_PKEY* key, bool isPrivate) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || (isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                           : PEM_write_bio_PUBKEY(bio.get(), key)) != 1) {
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // `data` points into the BIO's own buffer, so the text is copied before `bio` is freed on
    // return.
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace

const char* SignatureCheckText(SignatureCheck result) {
    switch (result) {
        case SignatureCheck::kValid:
            return "signature valid";
        case SignatureCheck::kNoKey:
            return "no publisher key in the package";
        case SignatureCheck::kBadKey:
            return "the publisher key is not an Ed25519 public key";
        case SignatureCheck::kNoTrailer:
            return "the file carries no signature";
        case SignatureCheck::kBadSignature:
            return "the signature does not match the publisher key";
        case SignatureCheck::kUnreadable:
            return "the file cannot be read";
    }
    return "?";
}

bool IsUpdatePublicKey(const std::string& publicKeyPem) {
    return !publicKeyPem.empty() && ReadKey(publicKeyPem, false) != nullptr;
}

SignatureCheck VerifySignedBytes(const uint8_t* data, size_t size, const std::string& publicKeyPem) {
    if (publicKeyPem.empty()) {
        return SignatureCheck::kNoKey;
    }
    KeyPtr key = ReadKey(publicKeyPem, false);
    if (!key) {
        return SignatureCheck::kBadKey;
    }
    // The size test must come first: with fewer than 8 bytes the address given to memcmp would lie
    // before the buffer.
    if (size < kSignatureTrailerLength ||
        std::memcmp(data + size - kSignatureMagicLength, kSignatureMagic, kSignatureMagicLength) != 0) {
        return SignatureCheck::kNoTrailer;
    }
    // For 1072 bytes this is 1000: the signature fills offsets 1000 to 1063 and the magic 1064 to
    // 1071.
    const size_t signedLength = size - kSignatureTrailerLength;
    ContextPtr context(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest argument stays null. A failed set-up is also
    // reported as kBadSignature.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return SignatureCheck::kBadSignature;
    }
    const int verified =
        EVP_DigestVerify(context.get(), data + signedLength, kSignatureLength, data, signedLength);
    // OpenSSL answers 0 for a mismatch and may answer a negative value for other errors, so the
    // test is for exactly 1.
    return verified == 1 ? SignatureCheck::kValid : SignatureCheck::kBadSignature;
}

SignatureCheck VerifySignedFile(const std::string& path, const std::string& publicKeyPem) {
    platform::sys::CMappedFile file;
    if (file.Open(path) != platform::sys::CMappedFile::Result::kOk) {
        return SignatureCheck::kUnreadable;
    }
    return VerifySignedBytes(file.Data(), file.Size(), publicKeyPem);
}

std::string MakeSignatureTrailer(const uint8_t* data, size_t size, const std::string& privateKeyPem) {
    KeyPtr key = ReadKey(privateKeyPem, true);
    ContextPtr context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return {};
    }
    unsigned char signature[kSignatureLength];
    // Goes in as the buffer's capacity and comes back as the length written.
    size_t signatureLength = sizeof signature;
    if (EVP_DigestSign(context.get(), signature, &signatureLength, data, size) != 1 ||
        signatureLength != kSignatureLength) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(signature), kSignatureLength) +
           std::string(kSignatureMagic, kSignatureMagicLength);
}

bool GenerateSigningKeyPair(std::string& privateKeyPem, std::string& publicKeyPem) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) {
        return false;
    }
    privateKeyPem = WriteKey(key.get(), true);
    publicKeyPem = WriteKey(key.get(), false);
    return !privateKeyPem.empty() && !publicKeyPem.empty();
}

}  // namespace app
