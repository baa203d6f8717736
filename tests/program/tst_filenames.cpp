// The one check on names from outside (a device's, a server's, the user's
// for a device's song list) and the one way a list shows them.
#include "FileNames.h"

#include <QtTest>

class TstFileNames : public QObject
{
    Q_OBJECT

private slots:
    void plainFileName_data();
    void plainFileName();
    void shown_data();
    void shown();
};

// Length is counted in UTF-8 bytes, not characters. U+65E5 takes 3 bytes, so 85 of them make 255
// bytes (accepted) and 86 make 258 bytes (rejected).
void TstFileNames::plainFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");

    // Ordinary names, in any script and either direction of writing.
    QTest::newRow("ascii") << "rx40log.tar" << true;
    QTest::newRow("spaces and dots") << "b song.v2.mp3" << true;
    QTest::newRow("chinese") << QStringLiteral("三号歌曲.mp3") << true;
    QTest::newRow("hebrew letters") << QStringLiteral("\u05e9\u05d9\u05e8.mp3") << true;
    QTest::newRow("arabic letters") << QStringLiteral("\u0623\u063a\u0646\u064a\u0629.mp3") << true;
    QTest::newRow("emoji joined by zero-width joiners")
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467.mp3") << true;
    QTest::newRow("replacement character of undecodable bytes") << QStringLiteral("a\uFFFD.mp3") << true;
    QTest::newRow("no-break space") << QStringLiteral("a\u00A0b.mp3") << true;
    QTest::newRow("255 bytes") << QString(255, 'n') << true;
    QTest::newRow("85 chinese characters, 255 bytes") << QString(85, QChar(0x65E5)) << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    // The literal is split so that b does not become part of the \x7f hex escape, since \x7fb
    // would be read as one escape.
    QTest::newRow("delete") << "a\x7f" "b" << false;
    QTest::newRow("C1 next line") << QStringLiteral("a\u0085b") << false;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false;
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << false;
    // Longer than a file system holds.
    QTest::newRow("256 bytes") << QString(256, 'n') << false;
    QTest::newRow("86 chinese characters, 258 bytes") << QString(86, QChar(0x65E5)) << false;

    // Each bidirectional control: the name would be shown reordered.
    QTest::newRow("right-to-left override, a log shown as logexe.tar.gz")
        << QStringLiteral("log\u202Ezg.rat.exe") << false;
    // Each of these 12 bidirectional controls is placed between "a" and "b.mp3", and every
    // resulting name must be rejected.
    for (const ushort c : {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
                           0x2069}) {
        QTest::addRow("U+%04X", c) << QStringLiteral("a") + QChar(c) + QStringLiteral("b.mp3") << false;
    }
}

void TstFileNames::plainFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(FileNames::IsPlainFileName(name), plain);
}

// Shown writes each control, separator or bidirectional character as <U+XXXX> with four uppercase
// hex digits, and leaves other scripts and the zero-width joiner as they are.
void TstFileNames::shown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ordinary name as it is") << "a song.mp3" << "a song.mp3";
    QTest::newRow("other scripts as they are") << QStringLiteral("三\u05e9\u0623.mp3") << QStringLiteral("三\u05e9\u0623.mp3");
    QTest::newRow("zero-width joiner as it is") << QStringLiteral("\U0001F468\u200D\U0001F469")
                                                << QStringLiteral("\U0001F468\u200D\U0001F469");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("override written out") << QStringLiteral("rlo\u202E3pm.exe") << "rlo<U+202E>3pm.exe";
    QTest::newRow("line separator written out") << QStringLiteral("two\u2028rows.mp3") << "two<U+2028>rows.mp3";
    QTest::newRow("paragraph separator") << QStringLiteral("a\u2029") << "a<U+2029>";
    // These literals are split for the same reason as above, so that b and c are not read as hex
    // digits of the \x7f and \x01 escapes.
    QTest::newRow("controls") << "a\tb\x7f" "c\x01" << "a<U+0009>b<U+007F>c<U+0001>";
    QTest::newRow("C1") << QStringLiteral("\u0085x") << "<U+0085>x";
    // U+202E is left out of this row because the override row above already covers it.
    QTest::newRow("marks and isolates, each")
        << QStringLiteral("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069")
        << "<U+061C><U+200E><U+200F><U+202A><U+202B><U+202C><U+202D><U+2066><U+2067><U+2068><U+2069>";
}

void TstFileNames::shown()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString got = FileNames::Shown(name);
    QCOMPARE(got, shown);
    // What is shown holds nothing that would hide or reorder it.
    QVERIFY(!FileNames::HasControlCharacter(got));
}

QTEST_APPLESS_MAIN(TstFileNames)
#include "tst_filenames.moc"
