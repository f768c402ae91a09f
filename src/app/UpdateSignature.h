#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

// A signed executable ends with a trailer of fixed layout after its package:
//
//   [ Ed25519 signature: 64 bytes ][ magic "LNCHSIG1": 8 bytes ]
//
// The signature covers every byte of the file before the trailer. The trailer is small enough for the
// package reader, which tolerates up to 64 KiB after the archive.
inline constexpr char kSignatureMagic[] = "LNCHSIG1";
inline constexpr size_t kSignatureMagicLength = 8;
inline constexpr size_t kSignatureLength = 64;
inline constexpr size_t kSignatureTrailerLength = kSignatureLength + kSignatureMagicLength;

// The package entry holding the publisher's Ed25519 public key (PEM) that updates must be signed with.
inline constexpr const char* kUpdatePublicKeyEntry = "config/update.pub";

enum class SignatureCheck { kValid, kNoKey, kBadKey, kNoTrailer, kBadSignature, kUnreadable };

const char* SignatureCheckText(SignatureCheck result);

// True when the PEM text holds an Ed25519 public key, the only kind updates are checked with.
bool IsUpdatePublicKey(const std::string& publicKeyPem);

// Checks the trailer of the bytes against a PEM public key.
SignatureCheck VerifySignedBytes(const uint8_t* data, size_t size, const std::string& publicKeyPem);
// The same for a file.
SignatureCheck VerifySignedFile(const std::string& path, const std::string& publicKeyPem);

// Signs `data` with a PEM private key and answers the trailer to append; empty on failure.
std::string MakeSignatureTrailer(const uint8_t* data, size_t size, const std::string& privateKeyPem);

// A new Ed25519 key pair as PEM texts; false on failure.
bool GenerateSigningKeyPair(std::string& privateKeyPem, std::string& publicKeyPem);

}  // namespace app
