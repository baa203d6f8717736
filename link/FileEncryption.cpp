#include "FileEncryption.h"

#include "AppSettings.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kKeyLength = 32;
constexpr int kIvLength = 16;
constexpr int kBlockSize = 16;
constexpr int kSaltLength = 8;

// Key material is wiped as soon as it goes out of scope.
struct KeyAndIv
{
    unsigned char key[kKeyLength];
    unsigned char iv[kIvLength];
    ~KeyAndIv() { OPENSSL_cleanse(this, sizeof(*this)); }
};

bool DeriveKeyAndIv(const char* passPhrase, KeyAndIv* out)
{
    if (passPhrase == nullptr)
        return false;
    const size_t passLength = std::strlen(passPhrase);
    if (passLength > size_t(FileEncryption::kMaxInputLength))
        return false;
    const QByteArray salt = AppSettings::EncryptionSalt();
    if (salt.size() != kSaltLength)
        return false;
    const EVP_CIPHER* cipher = EVP_aes_256_cbc();
    const EVP_MD* digest = EVP_sha256();
    if (cipher == nullptr || digest == nullptr)
        return false;
    const int keyLength = EVP_BytesToKey(cipher, digest,
                                         reinterpret_cast<const unsigned char*>(salt.constData()),
                                         reinterpret_cast<const unsigned char*>(passPhrase),
                                         int(passLength), 1, out->key, out->iv);
    return keyLength == kKeyLength;
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One encryption or decryption run: key set-up, any number of updates, one
// final block. Every OpenSSL result is checked.
class Cipher
{
public:
    bool Begin(bool encrypt, const char* passPhrase)
    {
        KeyAndIv params;
        if (!DeriveKeyAndIv(passPhrase, &params))
            return false;
        ctx_.reset(EVP_CIPHER_CTX_new());
        return ctx_ && EVP_CipherInit_ex(ctx_.get(), EVP_aes_256_cbc(), nullptr, params.key, params.iv,
                                         encrypt ? 1 : 0) == 1;
    }

    // out needs room for length + one block.
    bool Update(const char* in, int length, unsigned char* out, int* outLength)
    {
        *outLength = 0;
        if (length == 0)
            return true;
        return EVP_CipherUpdate(ctx_.get(), out, outLength, reinterpret_cast<const unsigned char*>(in),
                                length) == 1
            && *outLength >= 0;
    }

    // out needs room for one block. Fails when decrypted padding is not valid.
    bool Final(unsigned char* out, int* outLength)
    {
        *outLength = 0;
        return EVP_CipherFinal_ex(ctx_.get(), out, outLength) == 1 && *outLength >= 0;
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx_;
};

bool Transform(bool encrypt, const char* data, int length, char** out, unsigned* outLength,
               const char* passPhrase)
{
    if (out == nullptr || outLength == nullptr)
        return false;
    *out = nullptr;
    *outLength = 0;
    if (length < 0 || length > FileEncryption::kMaxInputLength || (length > 0 && data == nullptr))
        return false;
    // Cipher text is always a whole, non-zero number of blocks.
    if (!encrypt && (length == 0 || length % kBlockSize != 0))
        return false;

    Cipher cipher;
    if (!cipher.Begin(encrypt, passPhrase))
        return false;

    // Encryption adds at most one block; decryption may hold back one block
    // during the update. Two blocks of margin cover both.
    const size_t capacity = size_t(length) + 2 * kBlockSize;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr)
        return false;

    int updateLength = 0;
    int finalLength = 0;
    if (!cipher.Update(data, length, buffer, &updateLength)
        || !cipher.Final(buffer + updateLength, &finalLength)) {
        // A failed decryption may have left plain text of the leading blocks.
        OPENSSL_cleanse(buffer, capacity);
        std::free(buffer);
        return false;
    }
    *out = reinterpret_cast<char*>(buffer);
    *outLength = unsigned(updateLength) + unsigned(finalLength);
    return true;
}

struct FileTexts
{
    const char* inName;
    const char* outName;
    const char* lengthBefore;
    const char* lengthAfter;
    bool logCanonicalPaths;
};

double TransformFile(bool encrypt, const QString& inPath, const QString& outPath,
                     const char* passPhrase)
{
    static const FileTexts kEncrypt{"[ENC]文件名：", "[ENC]后文件名：", "加密前长度：", "加密后长度：", true};
    static const FileTexts kDecrypt{"[DEC]文件名：", "[DEC]后文件名：", "解密前长度：", "解密后长度：", false};
    const FileTexts& texts = encrypt ? kEncrypt : kDecrypt;

    QElapsedTimer timer;
    timer.start();
    qDebug() << texts.inName << inPath;
    qDebug() << texts.outName << outPath;

    // Missing files have an empty canonical path, so two missing paths count
    // as the same file too.
    const QString inCanonical = QFileInfo(inPath).canonicalFilePath();
    const QString outCanonical = QFileInfo(outPath).canonicalFilePath();
    if (inCanonical == outCanonical) {
        qDebug() << "输入输出文件名一样！返回";
        if (texts.logCanonicalPaths) {
            qDebug() << inCanonical;
            qDebug() << outCanonical;
        }
        return -1.0;
    }

    // Only regular files: a device or pipe has no size to check and could
    // feed us without end.
    QFile in(inPath);
    if (!QFileInfo(inPath).isFile() || !in.open(QIODevice::ReadOnly)) {
        qDebug() << "Error opening file:" << inPath;
        return -1.0;
    }
    const qint64 size = in.size();
    if (size > FileEncryption::kMaxInputLength) {
        qDebug() << "File too large:" << inPath << size;
        return -1.0;
    }
    if (!encrypt && (size == 0 || size % kBlockSize != 0)) {
        qDebug() << "Decryption failed:" << inPath;
        return -1.0;
    }
    qDebug() << texts.lengthBefore << size;

    Cipher cipher;
    if (!cipher.Begin(encrypt, passPhrase)) {
        qDebug() << (encrypt ? "Encryption failed:" : "Decryption failed:") << inPath;
        return -1.0;
    }

    // The output appears under its name only once it is complete; a failure
    // leaves no partial file and keeps whatever was there before.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug() << "Error opening file:" << outPath;
        return -1.0;
    }

    // The file goes through the cipher in pieces: the same bytes as one
    // update over the whole file, without holding it in memory twice.
    constexpr int kPiece = 1 << 20;
    std::unique_ptr<char[]> input(new char[kPiece]);
    std::unique_ptr<unsigned char[]> output(new unsigned char[kPiece + 2 * kBlockSize]);
    qint64 readTotal = 0;
    qint64 resultLength = 0;
    for (;;) {
        const qint64 got = in.read(input.get(), kPiece);
        if (got < 0 || readTotal + got > size) {
            qDebug() << "Error reading file:" << inPath;
            return -1.0;
        }
        if (got == 0)
            break;
        readTotal += got;
        int produced = 0;
        if (!cipher.Update(input.get(), int(got), output.get(), &produced)
            || out.write(reinterpret_cast<const char*>(output.get()), produced) != produced) {
            qDebug() << "Error writing file:" << outPath;
            return -1.0;
        }
        resultLength += produced;
    }
    int produced = 0;
    if (readTotal != size || !cipher.Final(output.get(), &produced)) {
        qDebug() << (encrypt ? "Encryption failed:" : "Decryption failed:") << inPath;
        return -1.0;
    }
    if (out.write(reinterpret_cast<const char*>(output.get()), produced) != produced || !out.commit()) {
        qDebug() << "Error writing file:" << outPath << out.errorString();
        return -1.0;
    }
    resultLength += produced;
    qDebug() << texts.lengthAfter << resultLength;
    return double(timer.elapsed()) / 1000.0;
}

} // namespace

bool EncryptBuffer(const char* data, int length, char** out, unsigned* outLength,
                   const char* passPhrase)
{
    return Transform(true, data, length, out, outLength, passPhrase);
}

bool DecryptBuffer(const char* data, int length, char** out, unsigned* outLength,
                   const char* passPhrase)
{
    return Transform(false, data, length, out, outLength, passPhrase);
}

double EncryptFile(const QString& inPath, const QString& outPath, const char* passPhrase)
{
    return TransformFile(true, inPath, outPath, passPhrase);
}

double DecryptFile(const QString& inPath, const QString& outPath, const char* passPhrase)
{
    return TransformFile(false, inPath, outPath, passPhrase);
}

bool DecryptFileInPlace(const QString& path)
{
    const QString decPath = path + QStringLiteral(".dec");
    const QByteArray passPhrase = AppSettings::EncryptionPassPhrase();
    const double seconds = DecryptFile(path, decPath, passPhrase.constData());
    if (seconds < 0) {
        qDebug() << "文件解密错误！";
        return false;
    }
    // rename(2) replaces the original in one step: at every moment the name
    // holds either the original or the complete plain text.
    if (std::rename(QFile::encodeName(decPath).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(decPath);
        qDebug() << "文件解密错误！" << std::strerror(error);
        return false;
    }
    qDebug() << "解密完成,文件解密时间：" << seconds;
    return true;
}
