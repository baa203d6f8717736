// The translation catalogues: every Chinese text has its English, the
// English keeps the text's placeholders and is spelled right, a counted text
// (%n) reads right for one and for more, and the catalogues built into the
// resources are the ones in the source tree.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One message of a Qt Linguist .ts catalogue as ReadCatalogue flattens it, with the enclosing
// context's name copied in so that each entry stands alone.
struct Message
{
    QString context;
    QString source;
    QString comment; // the disambiguation tr() gives
    QString translation; // of a counted text: its first form
    QStringList forms;   // every form of a counted text; else the translation alone
    bool numerus = false; // counted by tr()'s third argument (%n)
    // Empty when the translation element has no type attribute, the only state
    // everyChineseTextHasItsEnglish accepts.
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Streams the .ts XML, remembering the current context name and filling one Message, which is
// appended when its translation element has been read; a message without a translation element is
// never appended. *error is written only on failure: an unopenable file gives an empty list,
// malformed XML keeps what was read before the error. The caller must pass an empty error to tell
// the cases apart.
QList<Message> ReadCatalogue(const QString& path, QString* error)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // Cleared so that messages read before this context's name element cannot inherit the
        // previous context's name.
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // A fresh Message, so that a comment or forms from the previous message cannot carry
            // over.
            message = Message();
            message.context = context;
            // numerus is read here because it decides below how the translation element is parsed.
            message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("comment")) {
            message.comment = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The type attribute must be read before readElementText moves the reader past this
            // start element.
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            if (message.numerus) {
                // One <numerusform> for each plural form of the language.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("numerusform"))
                        message.forms << xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                // value(0) gives an empty string for a counted text with no forms, instead of
                // failing.
                message.translation = message.forms.value(0);
            } else {
                message.translation = xml.readElementText();
                // A plain text keeps its translation as its only form, so checks looping over
                // forms cover both kinds of text.
                message.forms = QStringList{message.translation};
            }
            // Appended at the translation, so only source and comment elements that come before it
            // in the message are captured.
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

QString CataloguePath(const char* name)
{
    // OVU_SOURCE_DIR is a string literal joined at compile time; "English" gives OVU_SOURCE_DIR
    // "/resources/translations/English.ts".
    return QStringLiteral(OVU_SOURCE_DIR "/resources/translations/%1.ts").arg(QLatin1String(name));
}

bool HasHan(const QString& text)
{
    // Code points U+3400 to U+9FFF; static, so the pattern is compiled once for every call.
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    return han.match(text).hasMatch();
}

// The placeholders of a text (%1, %2..., and %n, the count), sorted, with
// repeats.
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+|n)"));
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    // Sorted so that a translation may reorder its arguments: "%2 of %1" and "%1 ... %2" both give
    // %1, %2. Repeats stay, so "%1 %1" and "%1" still differ.
    found.sort();
    return found;
}

// The words of the texts that hunspell (en_US, with our own names from
// tests/resources/english-words.txt) does not know, each once, in order of
// first appearance. Placeholders, file patterns, settings keys, addresses
// and file names are not words and are left out. Sets *error when hunspell
// cannot run.
QStringList Misspelled(const QStringList& texts, QString* error)
{
    // findExecutable searches PATH and returns an empty string when hunspell is not there.
    const QString hunspell = QStandardPaths::findExecutable(QStringLiteral("hunspell"));
    if (hunspell.isEmpty()) {
        *error = QStringLiteral("hunspell not found (Debian packages hunspell and hunspell-en-us)");
        return {};
    }
    // The word list is copied to a temporary file without blank lines and lines beginning with
    // '#', and hunspell is given that copy as its personal dictionary.
    QFile list(QStringLiteral(OVU_SOURCE_DIR "/tests/resources/english-words.txt"));
    QTemporaryFile words;
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text) || !words.open()) {
        *error = QStringLiteral("cannot read or copy the word list: ") + list.errorString();
        return {};
    }
    while (!list.atEnd()) {
        const QByteArray word = list.readLine().trimmed();
        if (!word.isEmpty() && !word.startsWith('#'))
            words.write(word + '\n');
    }
    // Flushed because hunspell reads the file by name; the temporary file stays on disk until this
    // function returns.
    words.flush();

    // Removes %-number placeholders, *.ext patterns, and any run of non-spaces holding an
    // underscore, "://" or a dot between word characters; "%1Upgrading... in config.ini," becomes
    // " Upgrading... in  ".
    static const QRegularExpression notWords(QStringLiteral("%\\d+|\\*\\.\\w+|\\S*(?:_|://|\\w\\.\\w)\\S*"));
    QStringList cleaned;
    // Taken by value, so replace works on a copy and the caller's texts stay untouched.
    for (QString text : texts)
        cleaned << text.replace(notWords, QStringLiteral(" "));

    QProcess process;
    // -l makes hunspell print only the unknown words, one per line; -i says the input is UTF-8.
    process.start(hunspell, {QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-p"), words.fileName(),
                             QStringLiteral("-i"), QStringLiteral("UTF-8"), QStringLiteral("-l")});
    if (!process.waitForStarted(TestTime::scaled(30000))) {
        *error = process.errorString();
        return {};
    }
    // One text per line, with a final newline so that the last text is checked too.
    process.write(cleaned.join(QLatin1Char('\n')).toUtf8() + '\n');
    // Closing the write channel ends hunspell's input so it can exit; without it waitForFinished
    // would wait out its timeout.
    process.closeWriteChannel();
    // A crash or a non-zero exit is treated like a timeout: no words, with hunspell's error output
    // in *error.
    if (!process.waitForFinished(TestTime::scaled(60000)) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("hunspell failed: ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    QStringList found;
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Trimming also drops a trailing carriage return; a word reported twice is kept only at
        // its first appearance.
        if (!line.trimmed().isEmpty() && !found.contains(line.trimmed()))
            found << line.trimmed();
    }
    return found;
}

} // namespace

// Both catalogues are read once in initTestCase into english_ and chinese_, which every other test
// then only reads.
class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyChineseTextHasItsEnglish();
    void englishKeepsPlaceholdersAndLineBreaks();
    void chineseCatalogueCarriesNoTranslation();
    void builtCataloguesMatchTheSources();
    void knownTexts_data();
    void knownTexts();
    void countedTextsHaveBothForms();
    void spellCheckFindsMisspellings_data();
    void spellCheckFindsMisspellings();
    void englishIsSpelledRight();

private:
    QList<Message> english_;
    QList<Message> chinese_;
};

void TstTranslations::initTestCase()
{
    QString error;
    english_ = ReadCatalogue(CataloguePath("English"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    chinese_ = ReadCatalogue(CataloguePath("Chinese"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // More than 50 messages guards against a catalogue that parsed but came out nearly empty; both
    // catalogues must hold the same number of messages.
    QVERIFY(english_.size() > 50);
    QCOMPARE(chinese_.size(), english_.size());
}

void TstTranslations::everyChineseTextHasItsEnglish()
{
    // The language's own name stays as it is written in the language menu.
    const QSet<QString> keptAsWritten = {QStringLiteral("中文")};
    QStringList problems;
    for (const Message& m : qAsConst(english_)) {
        const QString where = QStringLiteral("[%1] %2").arg(m.context, m.source);
        // An unfinished, vanished or obsolete translation is reported once, and its forms are then
        // skipped.
        if (!m.type.isEmpty()) {
            problems << where + QStringLiteral(": translation is ") + m.type;
            continue;
        }
        for (const QString& form : m.forms) {
            // Only a Chinese source needs English; a form is also reported if it still holds
            // Chinese characters, unless its source is in keptAsWritten.
            if (HasHan(m.source) && form.trimmed().isEmpty())
                problems << where + QStringLiteral(": no English");
            else if (HasHan(form) && !keptAsWritten.contains(m.source))
                problems << where + QStringLiteral(": English still holds Chinese: ") + form;
        }
    }
    // Problems are collected rather than failing at the first, so one run lists every faulty text.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TstTranslations::englishKeepsPlaceholdersAndLineBreaks()
{
    QStringList problems;
    for (const Message& m : qAsConst(english_)) {
        for (const QString& form : m.forms) {
            if (Placeholders(m.source) != Placeholders(form))
                problems << QStringLiteral("[%1] %2 -> %3: placeholders differ").arg(m.context, m.source, form);
            // Each form must keep the source's number of line breaks, as well as its placeholders.
            if (m.source.count(QLatin1Char('\n')) != form.count(QLatin1Char('\n')))
                problems << QStringLiteral("[%1] %2 -> %3: line breaks differ").arg(m.context, m.source, form);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TstTranslations::chineseCatalogueCarriesNoTranslation()
{
    QSet<QString> englishKeys;
    // The 0x1f separator keeps keys apart that plain joining would merge: context "ab" with source
    // "c" versus "a" with "bc".
    for (const Message& m : qAsConst(english_))
        englishKeys.insert(m.context + QLatin1Char('\x1f') + m.source);
    for (const Message& m : qAsConst(chinese_)) {
        // Chinese is the source language, so its catalogue leaves every translation empty and may
        // hold only texts the English catalogue also has.
        QVERIFY2(m.forms.join(QString()).isEmpty(), qPrintable(m.source));
        QVERIFY2(englishKeys.contains(m.context + QLatin1Char('\x1f') + m.source), qPrintable(m.source));
    }

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Chinese.qm")));
    for (const Message& m : qAsConst(chinese_)) {
        for (int n : {1, 2})
            QVERIFY(translator.translate(m.context.toUtf8(), m.source.toUtf8(), nullptr, n).isEmpty());
    }
}

void TstTranslations::builtCataloguesMatchTheSources()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/English.qm")));
    for (const Message& m : qAsConst(english_)) {
        const QByteArray comment = m.comment.toUtf8();
        // A counted text's forms by count: English has one for 1, one for the rest.
        for (int form = 0; form < m.forms.size(); ++form) {
            // English picks the first form for a count of 1 and the second for any other, so form
            // i is looked up with count i + 1; -1 marks a text that is not counted. QTranslator
            // returns %n untouched, so forms compare as written.
            QCOMPARE(translator.translate(m.context.toUtf8(), m.source.toUtf8(),
                                          comment.isEmpty() ? nullptr : comment.constData(), m.numerus ? form + 1 : -1),
                     m.forms.at(form));
        }
    }
}

void TstTranslations::knownTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("disambiguation");
    QTest::addColumn<int>("count"); // tr()'s third argument; -1: not counted

    QTest::newRow("window title") << "QObject" << "欧武助手" << "Ovu Assistant" << "" << -1;
    QTest::newRow("wireless menu action") << "QObject" << "无线设备连接" << "Wireless Device" << "" << -1;
    QTest::newRow("timeout operation") << "QObject" << "固件上传" << "Firmware Upload" << "" << -1;
    QTest::newRow("device button") << "MainWindow" << "设备信息" << "Device Information" << "" << -1;
    QTest::newRow("music button of the form") << "MainWindow" << "音乐传输" << "Music Upload" << "" << -1;
    QTest::newRow("form menu") << "MainWindow" << "设置(Setting)" << "Settings" << "" << -1;
    // The language's own name, which everyChineseTextHasItsEnglish lets stay in Chinese.
    QTest::newRow("language name kept") << "MainWindow" << "中文" << "中文" << "" << -1;
    QTest::newRow("timeout message") << "MainWindow" << "%1 %2请求超时" << "%1: %2 request timed out" << "" << -1;
    QTest::newRow("connect message") << "MainWindow" << "%1 已连接" << "%1 Connected" << "" << -1;
    QTest::newRow("disconnect message") << "MainWindow" << "%1 已断开" << "%1 Disconnected" << "" << -1;
    QTest::newRow("disconnect for an upgrade")
        << "MainWindow" << "%1 正在进行升级..." << "Device %1 is upgrading..." << "" << -1;
    QTest::newRow("wifi window") << "wifiDeviceScan" << "连接选中" << "Connect" << "" << -1;
    QTest::newRow("confirmation title") << "MainWindow" << "确认" << "Confirm" << "" << -1;
    QTest::newRow("QR dialog button") << "LogQrDialog" << "确认" << "Confirm" << "" << -1;
    // One Chinese text, two buttons that do different things.
    QTest::newRow("media list refresh") << "MainWindow" << "刷新目录" << "Get Media List" << "" << -1;
    // Same context and source as the row above; only the disambiguation selects the other English
    // text.
    QTest::newRow("OV300 log list refresh") << "MainWindow" << "刷新目录" << "Get Log List" << "OV300 log list" << -1;
    // Counted texts, as the user reads them.
    QTest::newRow("one song added") << "MainWindow" << "%n 首歌曲添加成功。" << "1 song added." << "" << 1;
    QTest::newRow("songs added") << "MainWindow" << "%n 首歌曲添加成功。" << "3 songs added." << "" << 3;
    QTest::newRow("upload one song") << "musicUploadWidget" << "确认上传 %n 首音乐吗?" << "Upload 1 song?" << "" << 1;
    QTest::newRow("upload songs") << "musicUploadWidget" << "确认上传 %n 首音乐吗?" << "Upload 2 songs?" << "" << 2;
    QTest::newRow("adapter without a driver")
        << "DeviceManagerWindow" << "%n 个USB网络设备没有驱动。" << "1 USB network adapter without a driver." << ""
        << 1;
}

void TstTranslations::knownTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    QFETCH(QString, disambiguation);
    QFETCH(int, count);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/English.qm")));
    // Through the application, which puts the count in for %n.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QByteArray comment = disambiguation.toUtf8();
    const QString shown = QCoreApplication::translate(context.toUtf8(), source.toUtf8(),
                                                      comment.isEmpty() ? nullptr : comment.constData(), count);
    // Removed before the comparison, so that a failing row does not leave this translator
    // installed.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(shown, english);
}

void TstTranslations::countedTextsHaveBothForms()
{
    // English says "1 song" and "2 songs": a counted text has a form for one
    // and another for the rest, each with the count in it.
    QStringList problems;
    int counted = 0;
    for (const Message& m : qAsConst(english_)) {
        if (!m.numerus) {
            if (m.source.contains(QLatin1String("%n")))
                problems << QStringLiteral("[%1] %2: %n in a text that tr() does not count").arg(m.context, m.source);
            continue;
        }
        ++counted;
        const QString where = QStringLiteral("[%1] %2").arg(m.context, m.source);
        // English needs exactly two forms; any other number is reported with its count.
        if (m.forms.size() != 2)
            problems << where + QStringLiteral(": %1 forms").arg(m.forms.size());
        else if (m.forms.at(0) == m.forms.at(1))
            problems << where + QStringLiteral(": the same form for one and for more");
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Without at least one counted text the loop above would have checked nothing.
    QVERIFY(counted > 0);
}

void TstTranslations::spellCheckFindsMisspellings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("misspelled");
    QTest::newRow("misspelling") << "Transmission Stoped" << QStringList{"Stoped"};
    QTest::newRow("words run together") << "GetMediaList, DeleteAll" << QStringList{"GetMediaList", "DeleteAll"};
    QTest::newRow("our name in lower case") << "Please send it to ovu" << QStringList{"ovu"};
    QTest::newRow("our names") << "Connect the OV300 or TZ210V to OvuAssistant over Wi-Fi" << QStringList();
    // Every piece here is removed by the pattern in Misspelled or is a known word, so hunspell
    // should report nothing.
    QTest::newRow("placeholders, patterns, keys and files")
        << "%1Upgrading... Set log_service_url in %2 (config.ini, https://x.example/a) (*.mp3, *.flac)"
        << QStringList();
}

void TstTranslations::spellCheckFindsMisspellings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, misspelled);
    QString error;
    const QStringList found = Misspelled({text}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Compared as a list, so the order of first appearance matters as well as the words.
    QCOMPARE(found, misspelled);
}

void TstTranslations::englishIsSpelledRight()
{
    QStringList texts;
    for (const Message& m : qAsConst(english_)) {
        // Only texts with a Chinese source are checked, the same texts
        // everyChineseTextHasItsEnglish requires English for.
        if (HasHan(m.source))
            texts << m.forms;
    }
    QString error;
    const QStringList found = Misspelled(texts, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList problems;
    for (const QString& word : found) {
        // A whole-word pattern, escaped so that punctuation in a word matches literally, traces
        // each unknown word back to the messages that hold it.
        const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)));
        for (const Message& m : qAsConst(english_)) {
            // The forms are joined so that one search covers every form of a counted text; the
            // report shows them all, separated by " | ".
            if (HasHan(m.source) && m.forms.join(QLatin1Char('\n')).contains(whole))
                problems << QStringLiteral("%1: [%2] %3 -> %4").arg(word, m.context, m.source, m.forms.join(" | "));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
