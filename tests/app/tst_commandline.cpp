/*
 * Checks how ParseCommandLine turns the program's arguments into CommandLineOptions and how
 * ApplyCommandLine writes those options into the start-up globals. initTestCase fills a temporary
 * folder with two firmware files and a subfolder, and makes it the working directory. expand then
 * swaps placeholder arguments for paths in that folder and puts a program path first, as argv has
 * it. The parse rows fix which positions count as the two switches, which argument is kept as a
 * firmware file, and which is reported as a firmware file that does not exist.
 */
#include "CommandLine.h"
#include "Globals.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TstCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parse_data();
    void parse();
    void applyWritesTheStartUpValues();

private:
    QStringList expand(const QStringList& arguments) const;

    // Holds the test files; it is removed when the test object goes, after cleanupTestCase has
    // already restored the working directory.
    QTemporaryDir m_dir;
    QString m_oldCurrent;
    QString m_file;
};

void TstCommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("NK80_V01.02.03.04.bin"));
    for (const QString& path : {m_file, m_dir.filePath(QStringLiteral("tqx_fw.bin"))})
        QVERIFY(TestFiles::WriteFile(path, "firmware"));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // Relative names are looked up from the working directory.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TstCommandLine::cleanupTestCase()
{
    // Restored so that nothing after this test resolves relative names against a folder that is
    // about to be deleted.
    QDir::setCurrent(m_oldCurrent);
}

QStringList TstCommandLine::expand(const QStringList& arguments) const
{
    // Fills the program-name slot of argv, so a row's first argument is the parser's second entry.
    QStringList out{QStringLiteral("/usr/bin/OvuAssistant")};
    for (const QString& a : arguments) {
        // Anything other than the three placeholders passes through unchanged, including an empty
        // or null string.
        if (a == QLatin1String("<file>"))
            out << m_file;
        else if (a == QLatin1String("<missing>"))
            out << m_dir.filePath(QStringLiteral("missing.bin"));
        else if (a == QLatin1String("<folder>"))
            out << m_dir.filePath(QStringLiteral("folder"));
        else
            out << a;
    }
    return out;
}

void TstCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("missing"); // meant as a firmware file, but none

    QTest::newRow("none") << QStringList{} << false << false << QString() << QString();
    // By these rows, the first argument turns debug mode on only when it begins with lowercase
    // tqx; any other non-empty first argument that is also the last is reported missing, as TQX,
    // xtqx and tq are.
    QTest::newRow("access code alone") << QStringList{"tqx"} << true << false << QString() << QString();
    QTest::newRow("code with suffix") << QStringList{"tqx2024"} << true << false << QString() << QString();
    QTest::newRow("upper case") << QStringList{"TQX"} << false << false << QString() << "TQX";
    QTest::newRow("mixed case") << QStringList{"Tqx"} << false << false << QString() << "Tqx";
    QTest::newRow("code not at start") << QStringList{"xtqx"} << false << false << QString() << "xtqx";
    QTest::newRow("too short") << QStringList{"tq"} << false << false << QString() << "tq";
    // The second argument sets the extended mode by the same lowercase-prefix rule, also when the
    // first is no switch, as with abc then tqx.
    QTest::newRow("both switches") << QStringList{"tqx", "tqx"} << true << true << QString() << QString();
    QTest::newRow("second switch alone") << QStringList{"abc", "tqx"} << false << true << QString() << QString();
    QTest::newRow("second in upper case") << QStringList{"tqx", "TQX"} << true << false << QString() << "TQX";
    // Only the first two positions are switches: a third tqx is simply the last argument and is
    // reported missing.
    QTest::newRow("third argument is no switch")
        << QStringList{"a", "b", "tqx"} << false << false << QString() << "tqx";
    QTest::newRow("switch and firmware") << QStringList{"tqx", "<file>"} << true << false << "<file>" << QString();
    QTest::newRow("both switches and firmware")
        << QStringList{"tqx", "tqx1", "<file>"} << true << true << "<file>" << QString();
    QTest::newRow("firmware alone") << QStringList{"<file>"} << false << false << "<file>" << QString();
    // A firmware path counts only as the last argument; here tqx is last, so it acts as the second
    // switch and no firmware is kept.
    QTest::newRow("firmware not last") << QStringList{"<file>", "tqx"} << false << true << QString() << QString();
    QTest::newRow("missing file") << QStringList{"<missing>"} << false << false << QString() << "<missing>";
    QTest::newRow("switch and missing file")
        << QStringList{"tqx", "<missing>"} << true << false << QString() << "<missing>";
    QTest::newRow("folder is no file") << QStringList{"<folder>"} << false << false << QString() << "<folder>";
    // An empty last argument is neither a switch nor a missing file.
    QTest::newRow("empty argument") << QStringList{""} << false << false << QString() << QString();
    // One argument is both the candidate switch and the candidate file.
    QTest::newRow("one argument is both") << QStringList{"tqx_fw.bin"} << true << false << "tqx_fw.bin" << QString();
}

void TstCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, debug);
    QFETCH(bool, extended);
    QFETCH(QString, firmware);
    QFETCH(QString, missing);
    // The expected values go through expand too, so placeholders become paths; index 0 holds the
    // program name, which puts the two values at 1 and 2.
    const QStringList expanded = expand(QStringList{firmware, missing});
    firmware = expanded.at(1);
    missing = expanded.at(2);

    const CommandLineOptions options = ParseCommandLine(expand(arguments));
    QCOMPARE(options.debugMode, debug);
    QCOMPARE(options.extendedDebugMode, extended);
    QCOMPARE(options.firmwarePath, firmware);
    QCOMPARE(options.missingFirmwarePath, missing);
}

void TstCommandLine::applyWritesTheStartUpValues()
{
    // ApplyCommandLine overwrites all four globals on each call, so nothing carries over between
    // calls: the missing path stays empty here, the second call clears the firmware path, and an
    // empty command line clears everything.
    ApplyCommandLine(ParseCommandLine(expand({"tqx", "tqx", "<file>"})));
    QVERIFY(debugMode);
    QVERIFY(extendedDebugMode);
    QCOMPARE(cmdLineFirmwarePath, m_file);

    QVERIFY(cmdLineMissingFirmwarePath.isEmpty());

    ApplyCommandLine(ParseCommandLine(expand({"<missing>"})));
    QCOMPARE(cmdLineMissingFirmwarePath, m_dir.filePath(QStringLiteral("missing.bin")));
    QVERIFY(cmdLineFirmwarePath.isEmpty());

    ApplyCommandLine(ParseCommandLine(expand({})));
    QVERIFY(!debugMode);
    QVERIFY(!extendedDebugMode);
    QVERIFY(cmdLineFirmwarePath.isEmpty());
    QVERIFY(cmdLineMissingFirmwarePath.isEmpty());
}

QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_commandline.moc"
