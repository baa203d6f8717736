/*
 * Checks the material widgets against their expected behaviour: theme colour lookups through both
 * the shared style and a fresh theme object, the snackbar's show and auto-hide cycle, its queue,
 * duplicate handling and instant-message order, its tracking of the parent's size, the icon
 * button's tinting and disabled state, and the flat button's ripple on press. Pixel tests grab a
 * widget given WhiteBackground and compare sampled colours with the PixelCheck helpers. Expected
 * colours for translucent paint are therefore built with Over against white. Short auto-hide
 * durations keep the queue tests quick.
 */
#include "PixelCheck.h"
#include "QtMaterialFlatButton.h"
#include "QtMaterialIconButton.h"
#include "QtMaterialRipple.h"
#include "QtMaterialRippleOverlay.h"
#include "QtMaterialSnackbar.h"
#include "QtMaterialStyle.h"
#include "QtMaterialTheme.h"

#include <QSignalSpy>
#include <QtTest>

using namespace PixelCheck;

namespace {

// Looks a key up in the shared style instance; themeColours expects an invalid QColor back for a
// key it does not know.
QColor Theme(const QString& key)
{
    return QtMaterialStyle::instance().themeColor(key);
}

// Black with a fractional alpha, e.g. Black(0.54) is black at about 138 of 255.
QColor Black(qreal alpha)
{
    QColor c(Qt::black);
    c.setAlphaF(alpha);
    return c;
}

// A solid square pixmap used as an icon, so the centre pixel of a grab shows plainly which colour
// the button drew.
QPixmap Square(const QColor& color, int size = 16)
{
    QPixmap p(size, size);
    p.fill(color);
    return p;
}

} // namespace

class TstMaterialKit : public QObject
{
    Q_OBJECT

private slots:
    void themeColours_data();
    void themeColours();
    void snackbarShowsAndHides();
    void snackbarQueueAndInstantMessages();
    void snackbarInstantMessagesDoNotPileUp();
    void snackbarFollowsItsParent();
    void iconButton();
    void rippleOnPress();
};

void TstMaterialKit::themeColours_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("color");

    // Each row is checked against both lookups below, so the style and a standalone theme must
    // agree on every key.
    QTest::newRow("primary1") << "primary1" << QColor(0x00, 0xbc, 0xd4);
    QTest::newRow("primary2") << "primary2" << QColor(0x00, 0x97, 0xa7);
    QTest::newRow("primary3") << "primary3" << Black(0.54);
    QTest::newRow("accent1") << "accent1" << QColor(0xff, 0x40, 0x81);
    QTest::newRow("accent2") << "accent2" << QColor(0xf5, 0xf5, 0xf5);
    QTest::newRow("accent3") << "accent3" << QColor(0x9e, 0x9e, 0x9e);
    QTest::newRow("text") << "text" << Black(0.87);
    QTest::newRow("alternateText") << "alternateText" << QColor(0xff, 0xff, 0xff);
    QTest::newRow("canvas") << "canvas" << QColor(0xff, 0xff, 0xff);
    QTest::newRow("border") << "border" << QColor(0xe0, 0xe0, 0xe0);
    QTest::newRow("disabled") << "disabled" << Black(0.26);
    QTest::newRow("disabled2") << "disabled2" << Black(0.12);
    QTest::newRow("disabled3") << "disabled3" << QColor(0xe0, 0xe0, 0xe0);
    // An unknown key must give an invalid, default-constructed QColor rather than black or some
    // fallback colour.
    QTest::newRow("unknown key") << "nonsense" << QColor();
}

void TstMaterialKit::themeColours()
{
    QFETCH(QString, key);
    QFETCH(QColor, color);
    QCOMPARE(Theme(key), color);
    // A freshly constructed theme object must answer exactly as the style's shared one does.
    QCOMPARE(QtMaterialTheme().getColor(key), color);
}

void TstMaterialKit::snackbarShowsAndHides()
{
    QWidget window;
    WhiteBackground(window);
    window.resize(400, 300);
    // Created first and given its window later, as the main window does.
    QtMaterialSnackbar snackbar;
    // Setting the parent after construction must still size the snackbar to cover the whole
    // window.
    snackbar.setParent(&window);
    QCOMPARE(snackbar.geometry(), window.rect());
    // Because it covers the whole window, the snackbar has to let mouse events pass through to the
    // widgets beneath it.
    QVERIFY(snackbar.testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(snackbar.autoHideDuration(), 3000);
    QCOMPARE(snackbar.backgroundColor(), Theme("text"));
    QCOMPARE(snackbar.textColor(), Theme("canvas"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Nothing is visible until a message arrives.
    QVERIFY(!snackbar.isVisible());

    QSignalSpy shown(&snackbar, &QtMaterialSnackbar::messageShown);
    QSignalSpy hidden(&snackbar, &QtMaterialSnackbar::messageHidden);
    // An instant message makes the snackbar visible and current at once, before messageShown is
    // emitted.
    snackbar.addInstantMessage(QStringLiteral("NK80 已连接"));
    QVERIFY(snackbar.isVisible());
    QCOMPARE(snackbar.currentMessage(), QStringLiteral("NK80 已连接"));

    // messageShown arrives later, through the event loop, so the test waits for it.
    QVERIFY(shown.wait(TestTime::scaled(5000)));
    QCOMPARE(shown.takeFirst().at(0).toString(), QStringLiteral("NK80 已连接"));
    // A dark box at the bottom centre of the window.
    const QRect box = snackbar.messageRect();
    QVERIFY(box.isValid());
    QCOMPARE(box.bottom(), window.rect().bottom());
    QCOMPARE(box.center().x(), window.rect().center().x());
    const QImage image = Grab(window);
    // Inside the box corner the expected colour is the text colour put Over white with 0.9, while
    // a window corner stays plain white.
    QCOMPARE_COLOR(At(image, box.left() + 4, box.top() + 4), Over(Theme("text"), Qt::white, 0.9));
    QCOMPARE_COLOR(At(image, 5, 5), QColor(Qt::white));

    // It goes by itself after its full time.
    QElapsedTimer timer;
    timer.start();
    // The default auto-hide time is 3000 ms; the 2500 ms lower bound leaves room for timer slack
    // yet still shows it did not hide early.
    QVERIFY(hidden.wait(TestTime::scaled(10000)));
    QVERIFY(timer.elapsed() >= 2500);
    QCOMPARE(hidden.takeFirst().at(0).toString(), QStringLiteral("NK80 已连接"));
    QVERIFY(!snackbar.isVisible());
    QVERIFY(snackbar.currentMessage().isEmpty());
    // Once hidden, the grab must hold no pixel of the box colour anywhere.
    QCOMPARE(Count(Grab(window), Over(Theme("text"), Qt::white, 0.9), QRect(), 10), 0);
}

// The texts a snackbar signal carried, in order.
static QStringList FirstArguments(const QSignalSpy& spy)
{
    // Takes argument 0 of each recorded emission, so whole sequences of shown or hidden texts
    // compare at once; an empty spy gives an empty list.
    QStringList texts;
    for (const auto& args : spy)
        texts << args.at(0).toString();
    return texts;
}

void TstMaterialKit::snackbarQueueAndInstantMessages()
{
    QWidget window;
    window.resize(400, 300);
    QtMaterialSnackbar snackbar(&window);
    // 200 ms per message keeps the four-message sequence well inside the 10 s wait.
    snackbar.setAutoHideDuration(200);
    QSignalSpy shown(&snackbar, &QtMaterialSnackbar::messageShown);
    QSignalSpy hidden(&snackbar, &QtMaterialSnackbar::messageHidden);

    snackbar.addMessage(QStringLiteral("one"));
    snackbar.addMessage(QStringLiteral("two"));
    // A text on screen is not queued again.
    snackbar.addMessage(QStringLiteral("one"));
    QCOMPARE(snackbar.currentMessage(), QStringLiteral("one"));
    // pendingMessages excludes the message on screen, so the repeated "one" left only "two"
    // waiting.
    QCOMPARE(snackbar.pendingMessages(), QStringList{QStringLiteral("two")});

    // An instant message lets "one", which must be read, have its time and
    // goes before "two"; a later instant message cuts it short in turn.
    connect(&snackbar, &QtMaterialSnackbar::messageShown, &snackbar, [&snackbar](const QString& text) {
        // Adding "later" from inside the shown handler for "now" puts an instant message in while
        // another instant one is on screen.
        if (text == QLatin1String("now"))
            snackbar.addInstantMessage(QStringLiteral("later"));
    });
    snackbar.addInstantMessage(QStringLiteral("now"));
    // Four hides are expected, and shown and hidden must match in the same order: "later" cuts
    // "now" short, yet neither of them drops "two".
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 4, 10000);
    QCOMPARE(FirstArguments(hidden), (QStringList{"one", "now", "later", "two"}));
    QCOMPARE(FirstArguments(shown), (QStringList{"one", "now", "later", "two"}));
    QVERIFY(!snackbar.isVisible());
    // After the run nothing is left waiting.
    QVERIFY(snackbar.pendingMessages().isEmpty());
}

// A device that connects and drops every few seconds: its notices come
// faster than one can slide out. Only the latest state waits; the ordinary
// message keeps its place, once.
void TstMaterialKit::snackbarInstantMessagesDoNotPileUp()
{
    QWidget window;
    window.resize(400, 300);
    QtMaterialSnackbar snackbar(&window);
    snackbar.setAutoHideDuration(200);
    QSignalSpy shown(&snackbar, &QtMaterialSnackbar::messageShown);
    QSignalSpy hidden(&snackbar, &QtMaterialSnackbar::messageHidden);

    // A second "saved" while the first is only queued collapses into one entry.
    snackbar.addMessage(QStringLiteral("one"));
    snackbar.addMessage(QStringLiteral("saved"));
    snackbar.addMessage(QStringLiteral("saved"));
    // The last iteration, i = 499, is odd and picks the first text; that is the only instant
    // message left waiting, placed ahead of "saved".
    for (int i = 0; i < 500; ++i)
        snackbar.addInstantMessage(i % 2 ? QStringLiteral("X 已连接") : QStringLiteral("X 已断开"));
    QCOMPARE(snackbar.pendingMessages(), (QStringList{"X 已连接", "saved"}));

    // Only three messages are ever shown: the current one, the surviving instant one, then
    // "saved".
    QTRY_COMPARE_WITH_TIMEOUT(hidden.count(), 3, 10000);
    QCOMPARE(FirstArguments(hidden), (QStringList{"one", "X 已连接", "saved"}));
    QCOMPARE(FirstArguments(shown), (QStringList{"one", "X 已连接", "saved"}));
    QVERIFY(snackbar.pendingMessages().isEmpty());
}

void TstMaterialKit::snackbarFollowsItsParent()
{
    QWidget window;
    window.resize(400, 300);
    QtMaterialSnackbar snackbar(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The snackbar starts at the window's size and follows a resize; QTRY allows the resize to
    // reach it through the event loop.
    QCOMPARE(snackbar.geometry(), QRect(0, 0, 400, 300));
    window.resize(640, 480);
    QTRY_COMPARE(snackbar.geometry(), QRect(0, 0, 640, 480));

    QWidget other;
    other.resize(300, 200);
    // Reparenting fits the snackbar to the new parent at once, and it stops following the old
    // one's resizes.
    snackbar.setParent(&other);
    QCOMPARE(snackbar.geometry(), QRect(0, 0, 300, 200));
    window.resize(500, 500);
    QCOMPARE(snackbar.geometry(), QRect(0, 0, 300, 200));
    // Detached because locals are destroyed in reverse order: `other` would go first and delete
    // its child, and the snackbar's own destructor would then run on a deleted object.
    snackbar.setParent(nullptr);
}

void TstMaterialKit::iconButton()
{
    // A 30-pixel red icon filling the centre, so the middle pixel tells which colour was painted.
    QtMaterialIconButton button(QIcon(Square(Qt::red, 30)));
    WhiteBackground(button);
    button.setIconSize(QSize(30, 30));
    QVERIFY(button.sizeHint().width() >= 30 && button.sizeHint().height() >= 30);
    button.resize(button.sizeHint());

    // The icon's own colours unless a colour is set.
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), QColor(Qt::red));
    // A set colour replaces the icon's colours, even for an icon set afterwards; setting an
    // invalid QColor brings back the icon's own colours.
    button.setColor(Qt::blue);
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), QColor(Qt::blue));
    button.setIcon(QIcon(Square(Qt::green, 30)));
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), QColor(Qt::blue));
    button.setColor(QColor());
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), QColor(Qt::green));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // Disabled, the button paints its disabled colour; a translucent one is expected blended over
    // white, and clicks no longer emit clicked.
    button.setEnabled(false);
    button.setDisabledColor(Qt::gray);
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), QColor(Qt::gray));
    button.setDisabledColor(Black(0.26));
    QCOMPARE_COLOR(At(Grab(button), button.width() / 2, button.height() / 2), Over(Black(0.26), Qt::white));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TstMaterialKit::rippleOnPress()
{
    QtMaterialFlatButton button(QStringLiteral("A"));
    button.resize(100, 40);
    // The flat button owns its ripple overlay as a child, so the test finds it by type.
    auto* overlay = button.findChild<QtMaterialRippleOverlay*>();
    QVERIFY(overlay);

    // No ripple by default.
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(overlay->ripples().isEmpty());

    // With PositionedRipple the ripple is centred on the press point, (20, 10) in button
    // coordinates, and it stays listed until the release.
    button.setRippleStyle(Material::PositionedRipple);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QCOMPARE(overlay->ripples().size(), 1);
    QCOMPARE(overlay->ripples().first()->center(), QPoint(20, 10));
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // A finished ripple removes itself.
    QTRY_VERIFY_WITH_TIMEOUT(overlay->ripples().isEmpty(), 5000);
}

QTEST_MAIN(TstMaterialKit)
#include "tst_materialkit.moc"
