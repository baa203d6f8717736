// A label's movie, played by PlayLabelMovie: each new frame repaints only
// the area in which it differs from the frame before, and what the window
// holds is still the whole frame.
#include "LabelMovie.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>

namespace {

// The regions of the label's paint events.
class PaintRecorder : public QObject
{
public:
    QList<QRect> rects;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }
};

QString Animation(const char* name)
{
    return QStringLiteral(OVU_SOURCE_DIR "/resources/anim/") + QLatin1String(name);
}

} // namespace

class TstLabelMovie : public QObject
{
    Q_OBJECT

private slots:
    void framesRepaintTheirChangesOnly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("scaledTo");
        QTest::newRow("no-device animation") << Animation("lazy.gif") << QSize();
        QTest::newRow("scaled down") << Animation("lazy.gif") << QSize(400, 300);
        QTest::newRow("transfer animation") << Animation("trans.gif") << QSize();
    }

    void framesRepaintTheirChangesOnly()
    {
        QFETCH(QString, file);
        QFETCH(QSize, scaledTo);

        QLabel label;
        label.resize(700, 520);
        label.setAlignment(Qt::AlignCenter);
        label.setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 255, 255); }"));
        QMovie movie(file);
        QVERIFY(movie.isValid());
        KeepMovieFrames(&movie);
        if (scaledTo.isValid())
            movie.setScaledSize(scaledTo);
        label.setMovie(&movie);
        PaintRecorder recorder;
        label.installEventFilter(&recorder);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        PlayLabelMovie(&label);

        // Two loops and a bit: the second loop takes its areas from the first.
        QSignalSpy frames(&movie, &QMovie::frameChanged);
        const int wanted = 2 * movie.frameCount() + 3;
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= wanted, 20000);
        movie.setPaused(true);
        // The updates already asked for are painted.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        // No frame repainted the whole picture once the first was shown.
        const QSize frameSize = movie.currentPixmap().size();
        const int whole = frameSize.width() * frameSize.height();
        QVERIFY(recorder.rects.size() > movie.frameCount());
        for (int i = recorder.rects.size() / 2; i < recorder.rects.size(); ++i) {
            const QRect r = recorder.rects.at(i);
            QVERIFY2(r.width() * r.height() < whole / 4,
                     qPrintable(QStringLiteral("paint %1: %2x%3").arg(i).arg(r.width()).arg(r.height())));
        }

        // What the window holds is the frame drawn in full.
        const QImage held = label.screen()->grabWindow(label.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(held.size(), full.size());
        QVERIFY(held == full);
    }
};

QTEST_MAIN(TstLabelMovie)
#include "tst_labelmovie.moc"
