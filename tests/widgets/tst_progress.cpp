/*
 * Checks the progress bar's default colours and range, how far the fill reaches for a value, the
 * thin rounded band it paints, its disabled look, and switching between its own colours and theme
 * colours. Each pixel test grabs a bar given WhiteBackground and samples its middle row or column.
 */
#include "PixelCheck.h"
#include "QtMaterialProgressOvu.h"
#include "QtMaterialStyle.h"

#include <QtTest>

using namespace PixelCheck;

namespace {

QColor Theme(const char* key)
{
    return QtMaterialStyle::instance().themeColor(QLatin1String(key));
}

// Fill and track colours expected while theme colours are off.
const QColor kProgress(0xAD, 0xD1, 0xD8);
const QColor kBackground(0xe5, 0xf1, 0xfb);

} // namespace

class TstProgress : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void fill_data();
    void fill();
    void thinRoundedBar();
    void disabledShowsOnlyBackground();
    void colours();
};

void TstProgress::defaults()
{
    QtMaterialProgressOvu bar;
    QCOMPARE(bar.progressColor(), kProgress);
    QCOMPARE(bar.backgroundColor(), kBackground);
    QVERIFY(!bar.useThemeColors());
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.maximum(), 100);
    QCOMPARE(bar.styleSheet(), QStringLiteral("QProgressBar { height: 80px; }"));
}

void TstProgress::fill_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("filledWidth");

    QTest::newRow("empty") << 0 << 0;
    // The fill covers value / maximum of the 200-pixel width: 1 gives 2 pixels, 50 gives 100 and
    // 99 gives 198.
    QTest::newRow("one percent") << 1 << 2;
    QTest::newRow("half") << 50 << 100;
    QTest::newRow("most") << 99 << 198;
    QTest::newRow("full") << 100 << 200;
}

void TstProgress::fill()
{
    QFETCH(int, value);
    QFETCH(int, filledWidth);

    QtMaterialProgressOvu bar;
    WhiteBackground(bar);
    bar.resize(200, 20);
    bar.setValue(value);

    const QImage image = Grab(bar);
    const int y = 10;
    // Sampling skips 4 pixels at each end, where the rounded caps blend with the white background.
    for (int x = 4; x < 196; ++x) {
        const QColor expected = x < filledWidth ? kProgress : kBackground;
        if (x == filledWidth - 1 || x == filledWidth)
            continue; // the boundary pixel may be blended
        QVERIFY2(Near(At(image, x, y), expected),
                 qPrintable(QStringLiteral("x=%1: %2").arg(x).arg(Text(At(image, x, y)))));
    }
}

void TstProgress::thinRoundedBar()
{
    QtMaterialProgressOvu bar;
    WhiteBackground(bar);
    bar.resize(200, 30);
    bar.setValue(100);

    const QImage image = Grab(bar);
    // Six rows from height / 2 - 3, the window background elsewhere.
    for (int y = 0; y < 30; ++y) {
        // For height 30, 30 / 2 - 3 = 12, so rows 12 to 17 hold the band and every other row must
        // be white.
        const bool inside = y >= 12 && y < 18;
        const QColor pixel = At(image, 100, y);
        QVERIFY2(Near(pixel, inside ? kProgress : QColor(Qt::white)), qPrintable(QString::number(y)));
    }
    // Rounded ends: the corner pixel of the band is not fully covered.
    QVERIFY(!Near(At(image, 0, 12), kProgress));
}

void TstProgress::disabledShowsOnlyBackground()
{
    QtMaterialProgressOvu bar;
    WhiteBackground(bar);
    bar.resize(200, 20);
    bar.setValue(70);
    bar.setEnabled(false);

    const QImage image = Grab(bar);
    const QColor disabled = Over(Theme("disabled"), Qt::white);
    QCOMPARE_COLOR(At(image, 20, 10), disabled);
    QCOMPARE_COLOR(At(image, 180, 10), disabled);
    // The fill colour must appear nowhere, even though the value is 70.
    QCOMPARE(Count(image, kProgress), 0);
}

void TstProgress::colours()
{
    QtMaterialProgressOvu bar;
    WhiteBackground(bar);
    bar.resize(200, 20);
    bar.setValue(50);

    bar.setProgressColor(QColor(QStringLiteral("#518DF6")));
    QCOMPARE_COLOR(At(Grab(bar), 20, 10), QColor(0x51, 0x8D, 0xF6));

    // Switching to theme colours overrides the colour set just before, both in the getters and in
    // the paint.
    bar.setUseThemeColors(true);
    QCOMPARE(bar.progressColor(), Theme("primary1"));
    QCOMPARE(bar.backgroundColor(), Theme("border"));
    const QImage image = Grab(bar);
    QCOMPARE_COLOR(At(image, 20, 10), Theme("primary1"));
    QCOMPARE_COLOR(At(image, 180, 10), Theme("border"));
}

QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
