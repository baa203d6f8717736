/*
 * Checks the raised button's defaults, its translucent face and text colour, its push-button
 * behaviour, and how its drop-shadow effect reacts. The shadow state machine moves the effect
 * between a resting offset and blur and a deeper one on press or double click. Disabling turns the
 * effect off and stops the machine. Scene places the button in a white window so the shadow cast
 * below it shows in a grab, and ShadowBelow turns that into a darkness number. The shadow tests
 * wait for the machine to run before pressing.
 */
#include "PixelCheck.h"
#include "QtMaterialRaisedButtonOvu.h"
#include "QtMaterialStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QStateMachine>
#include <QtTest>

using namespace PixelCheck;

namespace {

QColor Theme(const char* key)
{
    return QtMaterialStyle::instance().themeColor(QLatin1String(key));
}

// Default face colour; being translucent, it is checked blended Over white.
const QColor kDefaultBackground(127, 183, 248, 178);

// A white window with one raised button in it, so that the shadow the button
// casts on its surroundings can be seen in a grab.
struct Scene
{
    // The button is a child of the window at (50, 40), 120 by 42, so there is white space all
    // round it for the shadow.
    Scene()
        : button(&window)
    {
        WhiteBackground(window);
        window.resize(220, 140);
        button.setGeometry(50, 40, 120, 42);
    }

    // Darkness of the shadow a few pixels below the button's bottom edge.
    int ShadowBelow()
    {
        const QImage image = Grab(window);
        // Samples x = 110, the button's middle (50 + 120 / 2), 5 pixels below its bottom edge; 255
        // minus the grey level is 0 on white and grows as the shadow darkens.
        return 255 - qGray(image.pixel(110, button.geometry().bottom() + 5));
    }

    // (60, 20) lies near the middle of the 120 by 42 button in its own coordinates.
    void Press() { QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20)); }
    void Release() { QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(60, 20)); }

    QWidget window;
    QtMaterialRaisedButtonOvu button;
};

// Resting shadow: offset (0, 2) and blur 7, the blur compared fuzzily as a qreal.
bool Resting(const QGraphicsDropShadowEffect* e)
{
    return e->offset() == QPointF(0, 2) && qFuzzyCompare(e->blurRadius(), 7.0);
}

// Pressed shadow: offset (0, 5) and blur 29.
bool Deep(const QGraphicsDropShadowEffect* e)
{
    return e->offset() == QPointF(0, 5) && qFuzzyCompare(e->blurRadius(), 29.0);
}

} // namespace

class TstRaisedButton : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void defaultLook();
    void pressDeepensShadow();
    void doubleClickDeepensShadow();
    void disablingRemovesShadow();
    void disabledLook();
    void behavesAsPushButton();
};

void TstRaisedButton::defaults()
{
    QWidget parent;
    QtMaterialRaisedButtonOvu button(&parent);
    QCOMPARE(button.parentWidget(), &parent);
    QVERIFY(button.text().isEmpty());
    QCOMPARE(button.backgroundColor(), kDefaultBackground);
    QCOMPARE(button.foregroundColor(), Theme("canvas"));
    QCOMPARE(button.overlayColor(), Theme("canvas"));
    QCOMPARE(button.backgroundMode(), Qt::OpaqueMode);
    QCOMPARE(button.role(), Material::Primary);
    QCOMPARE(button.baseOpacity(), 0.3);
    QCOMPARE(button.minimumHeight(), 42);
    QVERIFY(!button.isCheckable());

    auto* effect = button.shadowEffect();
    QCOMPARE(button.graphicsEffect(), effect);
    QVERIFY(Resting(effect));
    // The shadow is black at alpha 75 and switched on from the start.
    QCOMPARE(effect->color(), QColor(0, 0, 0, 75));
    QVERIFY(effect->isEnabled());
}

void TstRaisedButton::defaultLook()
{
    QtMaterialRaisedButtonOvu button;
    WhiteBackground(button);
    button.setText(QStringLiteral("MMMM"));
    button.setFontSize(20);
    button.resize(200, 60);
    // The translucent face lets the button's own shadow show through; the
    // shadow is checked on its own below.
    button.shadowEffect()->setEnabled(false);

    const QImage image = Grab(button);
    QCOMPARE_COLOR(At(image, 5, 30), Over(kDefaultBackground, Qt::white));
    // More than 20 canvas-coloured pixels inside the face show that the text is drawn in the
    // foreground colour.
    QVERIFY(Count(image, Theme("canvas"), QRect(10, 5, 180, 50)) > 20);

    // Other parts of the program restyle a button through its background.
    button.setBackgroundColor(QColor(0x51, 0x8D, 0xF6));
    QCOMPARE_COLOR(At(Grab(button), 5, 30), QColor(0x51, 0x8D, 0xF6));
}

void TstRaisedButton::pressDeepensShadow()
{
    Scene scene;
    auto* effect = scene.button.shadowEffect();
    // QTRY because the machine may only start after the event loop has run.
    QTRY_VERIFY(scene.button.shadowStateMachine()->isRunning());
    const int resting = scene.ShadowBelow();
    QVERIFY2(resting > 0, "the resting shadow shows below the button");

    scene.Press();
    QTRY_VERIFY(Deep(effect));
    QVERIFY(scene.ShadowBelow() > resting);

    scene.Release();
    QTRY_VERIFY(Resting(effect));
    // After release the darkness returns to exactly the resting value.
    QCOMPARE(scene.ShadowBelow(), resting);
}

void TstRaisedButton::doubleClickDeepensShadow()
{
    Scene scene;
    auto* effect = scene.button.shadowEffect();
    QTRY_VERIFY(scene.button.shadowStateMachine()->isRunning());

    // A double click is sent straight as an event; it must deepen the shadow just as a press does,
    // and the release brings it back.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(60, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&scene.button, &dbl);
    QTRY_VERIFY(Deep(effect));
    scene.Release();
    QTRY_VERIFY(Resting(effect));
}

void TstRaisedButton::disablingRemovesShadow()
{
    Scene scene;
    auto* effect = scene.button.shadowEffect();
    auto* machine = scene.button.shadowStateMachine();
    QTRY_VERIFY(machine->isRunning());
    const int resting = scene.ShadowBelow();

    // Disabled in the middle of a press: the shadow goes at once.
    scene.Press();
    QTRY_VERIFY(Deep(effect));
    // Disabling switches the effect off at once, so the area below is plain white (darkness 0)
    // with no animation; the machine stops afterwards.
    scene.button.setEnabled(false);
    QVERIFY(!effect->isEnabled());
    QCOMPARE(scene.ShadowBelow(), 0);
    QTRY_VERIFY(!machine->isRunning());

    // Re-enabling restores the effect and restarts the machine, which settles at rest rather than
    // in the deep state of the interrupted press.
    scene.button.setEnabled(true);
    QVERIFY(effect->isEnabled());
    QTRY_VERIFY(machine->isRunning());
    QTRY_VERIFY(Resting(effect));
    QCOMPARE(scene.ShadowBelow(), resting);
}

void TstRaisedButton::disabledLook()
{
    QtMaterialRaisedButtonOvu button;
    WhiteBackground(button);
    button.setText(QStringLiteral("MMMM"));
    button.setFontSize(20);
    button.resize(200, 60);
    button.setEnabled(false);

    const QImage image = Grab(button);
    // Disabled, the face takes disabled3 and the text disabled over it; no canvas-coloured text
    // may remain.
    QCOMPARE_COLOR(At(image, 5, 30), Theme("disabled3"));
    QVERIFY(Count(image, Over(Theme("disabled"), Theme("disabled3")), QRect(10, 5, 180, 50)) > 20);
    QCOMPARE(Count(image, Theme("canvas"), QRect(10, 5, 180, 50)), 0);
}

void TstRaisedButton::behavesAsPushButton()
{
    QtMaterialRaisedButtonOvu button;
    button.setText(QStringLiteral("连接选中"));
    QFont font = button.font();
    font.setPointSize(15);
    button.setFont(font);
    button.resize(120, 42);
    QCOMPARE(button.text(), QStringLiteral("连接选中"));
    QCOMPARE(button.font().pointSize(), 15);

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    // clicked is emitted only while the button is enabled.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TstRaisedButton)
#include "tst_raisedbutton.moc"
