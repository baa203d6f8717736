// File encryption checked against the openssl command-line tool: our cipher
// text must be byte-identical to `openssl enc -aes-256-cbc -md sha256 -S <salt>`
// and `openssl enc -d` must read ours back.
#include "AppSettings.h"
#include "FileEncryption.h"
#include "Openssl.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

using namespace TestFiles;

namespace {

// Pass phrase for every test except secretsFromSettings; the refusal rows use a phrase that
// differs only in its last character, and matchesOpenssl checks that no logged line contains this
// text.
const char kPassPhrase[] = "480713";
// Salt handed to openssl; matchesOpenssl compares byte for byte, so it passes only if EncryptFile,
// with no config.ini present, salts with this same value.
const char kSalt[] = "tpo86429";
// One minute for each openssl run, in both directions; the largest inputs it sees are the 2 MiB
// rows.
const int kOpensslTimeoutMs = 60000;

// EncryptBuffer into a QByteArray, its buffer freed.
bool Encrypt(const QByteArray& plain, const char* pass, QByteArray* cipher)
{
    // Starts null and zero; bufferContract shows a failed EncryptBuffer leaves the pointer null,
    // so the early return below has nothing to free.
    char* out = nullptr;
    unsigned outLength = 0;
    // On failure *cipher is left untouched and the caller's QVERIFY fails.
    if (!EncryptBuffer(plain.constData(), plain.size(), &out, &outLength, pass))
        return false;
    *cipher = QByteArray(out, int(outLength));
    // QByteArray(const char*, int) copies the bytes, so the caller-owned buffer can be released
    // right after, as bufferContract also does with std::free.
    std::free(out);
    return true;
}

// Collects every message while a run lasts, to prove secrets stay out of the log.
QStringList* g_messages = nullptr;
// Holds the handler that qInstallMessageHandler returned in matchesOpenssl, which restores it
// after the two calls; every collected message is passed on to it as well.
QtMessageHandler g_previousHandler = nullptr;
// Appends the text of each message while g_messages points at a list, then forwards the message
// unchanged.
void CollectingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Null outside the capture window in matchesOpenssl, so messages outside it are only
    // forwarded.
    if (g_messages)
        g_messages->append(text);
    g_previousHandler(type, context, text);
}

} // namespace

// Runs FileEncryption's file and buffer functions in a temporary directory that is also the
// working directory. It compares the results with the openssl executable.
class TstFileEncryption : public QObject
{
    Q_OBJECT
private:
    // Every file the tests write lives here; it is removed together with the test object, which
    // also clears any file a failing test leaves behind.
    QTemporaryDir work_;
    // Full path of openssl found on PATH; initTestCase stops the whole run when it is empty.
    QString openssl_;

    QString Path(const QString& name) const { return work_.filePath(name); }

    // What openssl enc writes for plain, as bare cipher text.
    QByteArray OpensslEncrypt(const QByteArray& plain, const QByteArray& passPhrase, const QByteArray& salt)
    {
        // Fixed names, overwritten on each call.
        const QString in = Path(QStringLiteral("ossl-plain.bin"));
        const QString out = Path(QStringLiteral("ossl-cipher.bin"));
        // A failure returns marker text rather than an empty array, so the caller's comparison
        // fails visibly; real cipher text is never shorter than 16 bytes.
        if (!WriteFile(in, plain))
            return QByteArray("<write failed>");
        if (!Openssl::Encrypt(openssl_, in, out, passPhrase, salt, kOpensslTimeoutMs))
            return QByteArray("<openssl failed>");
        return ReadFile(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        // config.ini is read from the working directory: start from none.
        QVERIFY(QDir::setCurrent(work_.path()));
        // Searches the directories in PATH.
        openssl_ = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        QVERIFY2(!openssl_.isEmpty(), "openssl is needed (scripts/install-deps.sh installs it)");
    }

    // Runs after every test function, so the config.ini written by secretsFromSettings never
    // reaches later tests, which rely on the built-in salt and pass phrase.
    void cleanup()
    {
        QFile::remove(QDir::current().filePath(AppSettings::ConfigPath()));
    }

    // The sizes straddle the 16-byte block (15, 16, 17) and include an empty input and inputs of
    // several MiB.
    void matchesOpenssl_data()
    {
        QTest::addColumn<QByteArray>("plain");
        // Empty plain text still gives one full padding block: 16 * (0 / 16 + 1) = 16 bytes.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("1 byte") << QByteArray("a");
        QTest::newRow("15 bytes") << RandomBytes(15, 1);
        QTest::newRow("16 bytes") << RandomBytes(16, 2);
        QTest::newRow("17 bytes") << RandomBytes(17, 3);
        QTest::newRow("1 MiB") << RandomBytes(1 << 20, 4);
        // (2 << 20) + 7 = 2097159 bytes; the expected cipher text is 16 * (131072 + 1) = 2097168
        // bytes.
        QTest::newRow("2 MiB + 7") << RandomBytes((2 << 20) + 7, 9);
    }
    void matchesOpenssl()
    {
        QFETCH(QByteArray, plain);
        const QString plainPath = Path(QStringLiteral("plain.bin"));
        const QString cipherPath = Path(QStringLiteral("cipher.bin"));
        const QString backPath = Path(QStringLiteral("back.bin"));
        // Removes the output of the previous row, so a call that writes nothing cannot pass on
        // stale files.
        QFile::remove(cipherPath);
        QFile::remove(backPath);
        QVERIFY(WriteFile(plainPath, plain));

        QStringList messages;
        g_messages = &messages;
        g_previousHandler = qInstallMessageHandler(CollectingHandler);
        const double encSeconds = EncryptFile(plainPath, cipherPath, kPassPhrase);
        const double decSeconds = DecryptFile(cipherPath, backPath, kPassPhrase);
        // The handler is restored before any check can return early, so a failing QVERIFY never
        // leaves it pointing at this function's local list.
        qInstallMessageHandler(g_previousHandler);
        g_messages = nullptr;

        // The file functions return elapsed seconds; a negative value means failure, and other
        // tests expect exactly -1.0.
        QVERIFY(encSeconds >= 0.0);
        QVERIFY(decSeconds >= 0.0);
        const QByteArray ours = ReadFile(cipherPath);
        // Padding always adds 1 to 16 bytes: 15 -> 16, 16 -> 32, 17 -> 32.
        QCOMPARE(ours.size(), 16 * (plain.size() / 16 + 1));
        // openssl derives the key with the same pass phrase and salt, so byte equality also checks
        // the key derivation. OpensslEncrypt returns bare cipher text, so ours carries no salt
        // header either.
        QVERIFY(ours == OpensslEncrypt(plain, kPassPhrase, kSalt));
        QVERIFY(ReadFile(backPath) == plain);

        // openssl reads what we wrote.
        const QString opensslBack = Path(QStringLiteral("ossl-back.bin"));
        // The salt is handed over explicitly, because our file holds no header for openssl to read
        // it from.
        QVERIFY(Openssl::Decrypt(openssl_, cipherPath, opensslBack, kPassPhrase, kSalt, kOpensslTimeoutMs));
        QVERIFY(ReadFile(opensslBack) == plain);

        // Requires at least one logged line, so the loop below really inspects output.
        QVERIFY(!messages.isEmpty());
        for (const QString& line : messages)
            QVERIFY2(!line.contains(QLatin1String(kPassPhrase)), qPrintable(line));
    }

    // The salt and the in-place pass phrase come from config.ini.
    void secretsFromSettings()
    {
        {
            // The inner scope destroys QSettings, which writes config.ini before EncryptFile reads
            // it.
            QSettings settings(AppSettings::ConfigPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("encrypt_salt"), QStringLiteral("Zq8#k!0p"));
            settings.setValue(QStringLiteral("encrypt_passphrase"), QStringLiteral("another secret"));
        }
        const QByteArray plain = RandomBytes(1000, 5);
        const QString plainPath = Path(QStringLiteral("s-plain.bin"));
        const QString cipherPath = Path(QStringLiteral("s-cipher.bin"));
        QVERIFY(WriteFile(plainPath, plain));
        // The pass phrase passed here matches the one stored in the settings; only the salt has to
        // come from config.ini.
        QVERIFY(EncryptFile(plainPath, cipherPath, "another secret") >= 0.0);
        // Equality with openssl under the configured salt shows that the setting replaced the
        // built-in salt.
        QVERIFY(ReadFile(cipherPath) == OpensslEncrypt(plain, "another secret", "Zq8#k!0p"));

        // DecryptFileInPlace takes no pass phrase, so it must use encrypt_passphrase from
        // config.ini to recover the plain text.
        QVERIFY(DecryptFileInPlace(cipherPath));
        QVERIFY(ReadFile(cipherPath) == plain);
    }

    void bufferContract()
    {
        // Sentinel values that are neither null nor zero show that a refused call resets both
        // outputs; the pointer value 1 is only compared, never used.
        char* out = reinterpret_cast<char*>(1);
        unsigned outLength = 99;
        const char data[32] = {};

        // A negative length is refused.
        QVERIFY(!EncryptBuffer(data, -1, &out, &outLength, kPassPhrase));
        QCOMPARE(out, nullptr);
        QCOMPARE(outLength, 0u);
        QVERIFY(!EncryptBuffer(data, 16, &out, &outLength, nullptr));
        // Sizes whose cipher text would not fit 32 bits are refused before
        // anything is read.
        QVERIFY(!EncryptBuffer(data, FileEncryption::kMaxInputLength + 1, &out, &outLength, kPassPhrase));
        // An empty cipher text and a 17-byte cipher text, which is not a multiple of 16, are both
        // refused.
        QVERIFY(!DecryptBuffer(data, 0, &out, &outLength, kPassPhrase));
        QVERIFY(!DecryptBuffer(data, 17, &out, &outLength, kPassPhrase));

        // 32 bytes, an exact number of blocks, gain a whole padding block: 48 bytes.
        QVERIFY(EncryptBuffer(data, 32, &out, &outLength, kPassPhrase));
        QCOMPARE(outLength, 48u);
        char* plain = nullptr;
        unsigned plainLength = 0;
        QVERIFY(DecryptBuffer(out, int(outLength), &plain, &plainLength, kPassPhrase));
        QCOMPARE(plainLength, 32u);
        QVERIFY(QByteArray(plain, 32) == QByteArray(data, 32));
        // Both buffers belong to the caller and are released with std::free.
        std::free(out);
        std::free(plain);
    }

    // Cipher text that does not decrypt: -1.0, and no output file appears (an
    // output that was there before stays as it was).
    void refusedDecryption_data()
    {
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<QByteArray>("passPhrase");
        QTest::addColumn<bool>("outputExists");

        // These encryptions run inside the data function; a failing QVERIFY here ends that
        // function.
        QByteArray good, big;
        QVERIFY(Encrypt(RandomBytes(100, 6), kPassPhrase, &good));
        // 3 << 20 = 3 MiB of plain text.
        QVERIFY(Encrypt(RandomBytes(3 << 20, 10), kPassPhrase, &big));

        QTest::newRow("wrong pass phrase") << good << QByteArray("480714") << false;
        // Most of it passes through the cipher before the last block fails.
        QTest::newRow("wrong pass phrase, 3 MiB") << big << QByteArray("480714") << false;
        // Same input as the first row, but with a file already present at the output path that
        // must survive.
        QTest::newRow("wrong pass phrase, output kept") << good << QByteArray("480714") << true;
        // The input stays a multiple of 16 bytes, so only its content can cause the refusal.
        QTest::newRow("last block cut off") << good.left(good.size() - 16) << QByteArray(kPassPhrase) << false;
        // 100 bytes encrypt to 112; cutting 5 leaves 107, which is not a multiple of 16.
        QTest::newRow("cut inside a block") << good.left(good.size() - 5) << QByteArray(kPassPhrase) << false;
        QTest::newRow("cut inside a block, output kept") << good.left(good.size() - 5) << QByteArray(kPassPhrase) << true;
        QTest::newRow("empty") << QByteArray() << QByteArray(kPassPhrase) << false;
    }
    void refusedDecryption()
    {
        QFETCH(QByteArray, cipher);
        QFETCH(QByteArray, passPhrase);
        QFETCH(bool, outputExists);
        const QString in = Path(QStringLiteral("r-cipher.bin"));
        const QString out = Path(QStringLiteral("r-plain.bin"));
        QVERIFY(WriteFile(in, cipher));
        // Clears the previous row's output, so only this call decides whether the file exists.
        QFile::remove(out);
        if (outputExists)
            QVERIFY(WriteFile(out, "earlier output"));

        // The QByteArray is null-terminated, so constData() serves as a C string pass phrase.
        QCOMPARE(DecryptFile(in, out, passPhrase.constData()), -1.0);
        if (outputExists)
            QCOMPARE(ReadFile(out), QByteArray("earlier output"));
        else
            QVERIFY(!QFile::exists(out));
        // The input file must come out unchanged.
        QCOMPARE(ReadFile(in), cipher);
        // No temporary file is left beside the output either.
        QCOMPARE(QDir(work_.path()).entryList({QStringLiteral("r-plain.bin*")}, QDir::Files).size(),
                 outputExists ? 1 : 0);
    }

    void badPaths_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QByteArray>("expectedLine");
        // The "both missing" row expects the same debug line as the two same-file rows.
        QTest::newRow("same file") << "same.bin" << "same.bin" << QByteArray("输入输出文件名一样！返回");
        // Resolves to same.bin through the sub directory that badPaths creates.
        QTest::newRow("same file by another name") << "same.bin" << "./sub/../same.bin"
                                                   << QByteArray("输入输出文件名一样！返回");
        QTest::newRow("both missing") << "missing-a.bin" << "missing-b.bin" << QByteArray("输入输出文件名一样！返回");
        // An empty expectedLine means no particular message is required.
        QTest::newRow("input missing") << "missing-a.bin" << "existing.bin" << QByteArray();
        QTest::newRow("input is a folder") << "sub" << "out-of-folder.bin" << QByteArray();
        // The directory "nowhere" is never created.
        QTest::newRow("output folder missing") << "existing.bin" << "nowhere/out.bin" << QByteArray();
    }
    void badPaths()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(QByteArray, expectedLine);
        // mkpath also succeeds when sub already exists, so every row can call it.
        QDir(work_.path()).mkpath(QStringLiteral("sub"));
        QVERIFY(WriteFile(Path(QStringLiteral("same.bin")), RandomBytes(48, 7)));
        QVERIFY(WriteFile(Path(QStringLiteral("existing.bin")), "keep me"));
        const QByteArray sameBefore = ReadFile(Path(QStringLiteral("same.bin")));

        // Runs decryption (encrypt = 0) and then encryption (encrypt = 1) on the same pair of
        // paths.
        for (int encrypt = 0; encrypt < 2; ++encrypt) {
            // Each ignoreMessage is used up by one matching message, so it is registered again
            // before each call; a registered message that never arrives fails the test.
            if (!expectedLine.isEmpty())
                QTest::ignoreMessage(QtDebugMsg, expectedLine.constData());
            const double result = encrypt ? EncryptFile(Path(in), Path(out), kPassPhrase)
                                          : DecryptFile(Path(in), Path(out), kPassPhrase);
            QCOMPARE(result, -1.0);
        }
        QCOMPARE(ReadFile(Path(QStringLiteral("same.bin"))), sameBefore);
        QCOMPARE(ReadFile(Path(QStringLiteral("existing.bin"))), QByteArray("keep me"));
        QVERIFY(!QFile::exists(Path(QStringLiteral("missing-b.bin"))));
        QVERIFY(!QFile::exists(Path(QStringLiteral("out-of-folder.bin"))));
    }

    // A 2 GiB input lies outside 32-bit sizes: refused before it is read.
    void hugeInputRefused()
    {
        const QString in = Path(QStringLiteral("huge.bin"));
        const QString out = Path(QStringLiteral("huge.enc"));
        {
            // The scope closes the file before EncryptFile opens it.
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 1 << 31 = 2147483648 bytes. resize extends the file without writing data, so where
            // sparse files are supported it takes little space.
            if (!f.resize(qint64(1) << 31))
                QSKIP("this file system cannot hold a sparse 2 GiB file");
        }
        QCOMPARE(EncryptFile(in, out, kPassPhrase), -1.0);
        QCOMPARE(DecryptFile(in, out, kPassPhrase), -1.0);
        QVERIFY(!QFile::exists(out));
        // Removed here because of its size; if a check fails first, QTemporaryDir removes it
        // later.
        QFile::remove(in);
    }

    void inPlace_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QByteArray>("expected");

        // 5000 bytes encrypt to 16 * (312 + 1) = 5008 bytes.
        const QByteArray log = RandomBytes(5000, 8);
        QByteArray cipher, emptyCipher, foreignCipher;
        QVERIFY(Encrypt(log, kPassPhrase, &cipher));
        // Empty plain text encrypts to a single 16-byte block.
        QVERIFY(Encrypt(QByteArray(), kPassPhrase, &emptyCipher));
        QVERIFY(Encrypt(log, "not the setting", &foreignCipher));

        // This row succeeds only if DecryptFileInPlace, with no config.ini present, uses
        // kPassPhrase.
        QTest::newRow("log archive") << cipher << true << log;
        QTest::newRow("empty plain text") << emptyCipher << true << QByteArray();
        // 5008 - 3 = 5005 bytes, which is not a multiple of 16.
        QTest::newRow("not a multiple of 16") << cipher.left(cipher.size() - 3) << false << QByteArray();
        QTest::newRow("other pass phrase") << foreignCipher << false << QByteArray();
    }
    void inPlace()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, succeeds);
        QFETCH(QByteArray, expected);
        const QString path = Path(QStringLiteral("nk80log.tar"));
        QVERIFY(WriteFile(path, content));
        // Only the failing rows expect this exact debug line.
        if (!succeeds)
            QTest::ignoreMessage(QtDebugMsg, "文件解密错误！");

        QCOMPARE(DecryptFileInPlace(path), succeeds);
        // On failure the file keeps its original bytes.
        QCOMPARE(ReadFile(path), succeeds ? expected : content);
        // No file with the ".dec" suffix may stay beside the target, on success or on failure.
        QVERIFY(!QFile::exists(path + QStringLiteral(".dec")));
    }

    // Run by ctest a second time inside a private mount namespace
    // (OVU_IN_MOUNTNS=1): a bind mount over the file makes the final rename
    // fail, which must leave the original and no ".dec" behind.
    void inPlaceRenameFails()
    {
        if (qEnvironmentVariableIsEmpty("OVU_IN_MOUNTNS"))
            QSKIP("needs a private mount namespace (registered separately with ctest)");
        // Both tools are looked up on PATH.
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
        const QString umount = QStandardPaths::findExecutable(QStringLiteral("umount"));
        QVERIFY(!mount.isEmpty() && !umount.isEmpty());

        QByteArray cipher;
        // The string literal converts to a QByteArray.
        QVERIFY(Encrypt("log", kPassPhrase, &cipher));
        const QString path = Path(QStringLiteral("mounted.tar"));
        const QString shown = Path(QStringLiteral("shown.tar"));
        QVERIFY(WriteFile(path, "original under the mount"));
        QVERIFY(WriteFile(shown, cipher));
        // The bind mount shows shown.tar's cipher text at mounted.tar, so decryption succeeds but
        // the final rename onto the mount point fails.
        QCOMPARE(QProcess::execute(mount, {QStringLiteral("--bind"), shown, path}), 0);

        // Only the start of the line is fixed here, whereas inPlace requires the exact line.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^文件解密错误！")));
        const bool result = DecryptFileInPlace(path);
        // Read before unmounting, so this sees the mounted content.
        const QByteArray seen = ReadFile(path);
        // Unmounts before any check, so a failing QVERIFY cannot leave the mount in place.
        QCOMPARE(QProcess::execute(umount, {path}), 0);

        QVERIFY(!result);
        QCOMPARE(seen, cipher);
        // Once unmounted, the hidden original file is unchanged.
        QCOMPARE(ReadFile(path), QByteArray("original under the mount"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".dec")));
    }
};

// Builds main() around a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstFileEncryption)
#include "tst_fileencryption.moc"
