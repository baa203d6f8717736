// The file and folder choices: real widget dialogs answered by the test
// helper, and the scripted stand-in that answers without a dialog.
#include "FileDialogs.h"
#include "ModalAnswerer.h"
#include "ScriptedFileDialogs.h"
#include "TestFiles.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

// Each test reads and writes only inside this temporary folder, which is removed when the test
// object goes.
class TstFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realDialogsAnswered();
    void cancelledDialogGivesNothing();
    void scriptedChoices();

private:
    QString Touch(const QString& name);
    QTemporaryDir dir_;
};

void TstFileDialogs::initTestCase()
{
    // If the temporary folder could not be created, the run stops here, before any file or folder
    // below is made.
    QVERIFY(dir_.isValid());
}

// Creates an empty file in the temporary folder and returns its path, or an empty string if
// writing failed, so a failed write shows up later as a mismatched choice.
QString TstFileDialogs::Touch(const QString& name)
{
    const QString path = dir_.filePath(name);
    return TestFiles::WriteFile(path, QByteArray()) ? path : QString();
}

void TstFileDialogs::realDialogsAnswered()
{
    const QString firmware = Touch("NK80_V01.02.03.04.bin");
    const QString a = Touch("a.mp3");
    const QString b = Touch("b.wav");
    QDir().mkpath(dir_.filePath("logs"));

    // Answers are queued in the order the three dialogs below open: the firmware file, then both
    // music files, then the logs folder.
    ModalAnswerer answerer;
    answerer.choose({firmware});
    answerer.choose({a, b});
    answerer.choose({dir_.filePath("logs")});

    QCOMPARE(ChooseOpenFile(nullptr, "选择固件", dir_.path(), "Firmware (*.bin);;All files (*)"), firmware);
    QCOMPARE(ChooseOpenFiles(nullptr, "请选择文件", dir_.path(), "Music files (*.mp3 *.wav *.flac *.aac)"),
             (QStringList{a, b}));
    QCOMPARE(ChooseDirectory(nullptr, "选择保存位置", dir_.path()), dir_.filePath("logs"));

    // One record per dialog shown, in opening order; each was a QFileDialog, and for it the filter
    // string is what is recorded as its text.
    QCOMPARE(answerer.seen().size(), 3);
    QCOMPARE(answerer.seen().at(0).className, QStringLiteral("QFileDialog"));
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("选择固件"));
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Firmware (*.bin);;All files (*)"));
    QCOMPARE(answerer.seen().at(2).title, QStringLiteral("选择保存位置"));
    QCOMPARE(answerer.unexpectedCount(), 0);
}

void TstFileDialogs::cancelledDialogGivesNothing()
{
    ModalAnswerer answerer;
    answerer.cancel();
    // The single cancel answers this first dialog, so the save dialog that follows has nothing
    // queued.
    QVERIFY(ChooseOpenFile(nullptr, "x", dir_.path(), QString()).isNull());
    // A dialog nobody scripted is rejected, and the test is told.
    QVERIFY(ChooseSaveFile(nullptr, "y", dir_.path(), QString()).isNull());
    QCOMPARE(answerer.unexpectedCount(), 1);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("y"));
}

void TstFileDialogs::scriptedChoices()
{
    {
        ScriptedFileDialogs scripted;
        // Scripted answers are used in order: this path for the first request, the cancel for the
        // second, and an empty result once both are used.
        scripted.Answer({"/data/NK80_V01.02.03.04.bin"});
        scripted.Cancel();
        ModalAnswerer answerer; // no dialog may show
        QCOMPARE(ChooseOpenFile(nullptr, "固件", "/data", "*.bin"), QStringLiteral("/data/NK80_V01.02.03.04.bin"));
        QVERIFY(ChooseDirectory(nullptr, "目录", "/data").isNull());
        QVERIFY(ChooseOpenFiles(nullptr, "音乐", "/data", "*.mp3").isEmpty()); // nothing left: cancel
        QCOMPARE(scripted.Requests().size(), 3);
        QCOMPARE(scripted.Requests().at(0).kind, FileDialogRequest::OpenFile);
        QCOMPARE(scripted.Requests().at(0).filter, QStringLiteral("*.bin"));
        QCOMPARE(scripted.Requests().at(1).kind, FileDialogRequest::Directory);
        QCOMPARE(scripted.Requests().at(2).kind, FileDialogRequest::OpenFiles);
        // Gives a dialog that is posted rather than shown at once time to appear, before checking
        // that none did.
        QTest::qWait(30);
        QVERIFY(answerer.seen().isEmpty());
    }
    // Gone again: the real dialog is back.
    ModalAnswerer answerer;
    answerer.cancel();
    // The scripted object was destroyed at the end of the block above, so this request opens a
    // real dialog, which the answerer records and cancels.
    QVERIFY(ChooseOpenFile(nullptr, "z", dir_.path(), QString()).isNull());
    QCOMPARE(answerer.seen().size(), 1);
}

QTEST_MAIN(TstFileDialogs)
#include "tst_filedialogs.moc"
