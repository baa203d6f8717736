#pragma once

#include <QString>

// Whole-file AES-256-CBC (PKCS#7 padding) as the devices expect it: key and IV
// come from EVP_BytesToKey with SHA-256, one iteration, the pass phrase and the
// eight-byte salt of the "encrypt_salt" setting. The encrypted file is the bare
// cipher text: no header, salt or length. The same pass phrase and salt always
// give the same key and IV, so `openssl enc -aes-256-cbc -md sha256 -S <salt>`
// produces identical bytes.
//
// Sizes are 32-bit, so inputs of 2 GiB or more (and plain texts whose cipher
// text would reach that size) are refused. The file functions stream through
// the cipher; the result is the same as one pass over the whole buffer.
// No state is shared between calls; any thread may use them.

namespace FileEncryption {
// Largest input either buffer function takes. Leaves room for the padding
// block and the allocation margin inside a signed 32-bit size.
constexpr int kMaxInputLength = 0x7FFFFFFF - 32;
} // namespace FileEncryption

// Encrypts `length` bytes. On success *out holds the cipher text (allocated
// with malloc, the caller frees it) and *outLength its size, 16 * (length / 16 + 1).
// On failure returns false with *out = nullptr and *outLength = 0.
bool EncryptBuffer(const char* data, int length, char** out, unsigned* outLength,
                   const char* passPhrase);

// Decrypts `length` bytes. On success *out holds the plain text (malloc, the
// caller frees it) and *outLength its size. Returns false, with *out = nullptr
// and *outLength = 0, when the input is empty, not a whole number of blocks, or
// its final block does not decrypt (wrong pass phrase, damaged or cut file).
bool DecryptBuffer(const char* data, int length, char** out, unsigned* outLength,
                   const char* passPhrase);

// Seconds taken (millisecond resolution), or -1.0 on failure. A failed call
// leaves no file at outPath (an existing one is not touched); the output only
// appears once it is complete.
double EncryptFile(const QString& inPath, const QString& outPath, const char* passPhrase);
double DecryptFile(const QString& inPath, const QString& outPath, const char* passPhrase);

// Decrypts the file at path with the "encrypt_passphrase" setting and puts the
// plain text under the same name. Returns false, with the file untouched and
// no "<path>.dec" left behind, when anything fails.
bool DecryptFileInPlace(const QString& path);
