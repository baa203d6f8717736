// The translation catalogues: every Chinese text has its English, the
// English keeps the text's placeholders, and the catalogues built into the
// resources are the ones in the source tree.
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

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
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            message = Message();
            message.context = context;
        } else if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            messages.append(message);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

QString CataloguePath(const char* name)
{
    return QStringLiteral(OVU_SOURCE_DIR "/resources/translations/%1.ts").arg(QLatin1String(name));
}

bool HasHan(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    return han.match(text).hasMatch();
}

// The %n placeholders of a text, sorted, with repeats.
QStringList Placeholders(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%\\d+"));
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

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
        if (!m.type.isEmpty())
            problems << where + QStringLiteral(": translation is ") + m.type;
        else if (HasHan(m.source) && m.translation.trimmed().isEmpty())
            problems << where + QStringLiteral(": no English");
        else if (HasHan(m.translation) && !keptAsWritten.contains(m.source))
            problems << where + QStringLiteral(": English still holds Chinese: ") + m.translation;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TstTranslations::englishKeepsPlaceholdersAndLineBreaks()
{
    QStringList problems;
    for (const Message& m : qAsConst(english_)) {
        if (Placeholders(m.source) != Placeholders(m.translation))
            problems << QStringLiteral("[%1] %2 -> %3: placeholders differ").arg(m.context, m.source, m.translation);
        if (m.source.count(QLatin1Char('\n')) != m.translation.count(QLatin1Char('\n')))
            problems << QStringLiteral("[%1] %2 -> %3: line breaks differ").arg(m.context, m.source, m.translation);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TstTranslations::chineseCatalogueCarriesNoTranslation()
{
    QSet<QString> englishKeys;
    for (const Message& m : qAsConst(english_))
        englishKeys.insert(m.context + QLatin1Char('\x1f') + m.source);
    for (const Message& m : qAsConst(chinese_)) {
        QVERIFY2(m.translation.isEmpty(), qPrintable(m.source));
        QVERIFY2(englishKeys.contains(m.context + QLatin1Char('\x1f') + m.source), qPrintable(m.source));
    }

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Chinese.qm")));
    for (const Message& m : qAsConst(chinese_))
        QVERIFY(translator.translate(m.context.toUtf8(), m.source.toUtf8()).isEmpty());
}

void TstTranslations::builtCataloguesMatchTheSources()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/English.qm")));
    for (const Message& m : qAsConst(english_)) {
        QCOMPARE(translator.translate(m.context.toUtf8(), m.source.toUtf8()), m.translation);
    }
}

void TstTranslations::knownTexts_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");

    QTest::newRow("window title") << "QObject" << "欧武助手" << "Ovu Assistant";
    QTest::newRow("wireless menu action") << "QObject" << "无线设备连接" << "WirelessDevice";
    QTest::newRow("timeout operation") << "QObject" << "固件上传" << "Firmware Upload";
    QTest::newRow("device button") << "MainWindow" << "设备信息" << "Device Information";
    QTest::newRow("music button of the form") << "MainWindow" << "音乐传输" << "Music Upload";
    QTest::newRow("form menu") << "MainWindow" << "设置(Setting)" << "Setting";
    QTest::newRow("language name kept") << "MainWindow" << "中文" << "中文";
    QTest::newRow("timeout message") << "MainWindow" << "%1 %2请求超时" << "%1 %2 Overtime";
    QTest::newRow("connect message") << "MainWindow" << "%1 已连接" << "%1 Connected";
    QTest::newRow("disconnect message") << "MainWindow" << "%1 已断开" << "%1 Disconnected";
    QTest::newRow("disconnect for an upgrade") << "MainWindow" << "%1 正在进行升级..." << "Device %1 Upgrading...";
    QTest::newRow("wifi window") << "wifiDeviceScan" << "连接选中" << "Connect";
}

void TstTranslations::knownTexts()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/English.qm")));
    QCOMPARE(translator.translate(context.toUtf8(), source.toUtf8()), english);
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
