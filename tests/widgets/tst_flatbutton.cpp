/*
 * Tests QtMaterialFlatButton: its defaults, the theme colours it falls back to by role and
 * background mode, what it paints, how its state machine reacts to events, and how it breaks,
 * elides and sizes its text. Painting is checked pixel by pixel on QWidget::grab() images through
 * PixelCheck. Expected blends are computed with Over against a white window background set by
 * WhiteBackground, and compared within a tolerance. The state machine is found among the button's
 * children, driven with synthetic enter, leave and focus events, and its animated properties are
 * read directly. Since the machine and its animations advance only on the event loop, many checks
 * wait with QTRY_ macros rather than comparing at once.
 */
#include "PixelCheck.h"
#include "QtMaterialFlatButton.h"
#include "QtMaterialFlatButtonStateMachine.h"
#include "QtMaterialRippleOverlay.h"
#include "QtMaterialStyle.h"

#include <QFocusEvent>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QtTest>

using namespace PixelCheck;

namespace {

// Reads a colour by key from the QtMaterialStyle singleton, the style that defaults() shows every
// button uses, so expectations follow whatever the theme holds.
QColor Theme(const char* key)
{
    return QtMaterialStyle::instance().themeColor(QLatin1String(key));
}

// A fixed background colour, set explicitly in the tests that use it so that the expected overlay
// blends do not depend on the theme.
const QColor kNavy(0, 0, 128);

// Counts the focus-in events that reach the button's own focusInEvent, so a test can tell whether
// a FocusIn was handled before it got there.
class ProbeButton : public QtMaterialFlatButton
{
public:
    using QtMaterialFlatButton::QtMaterialFlatButton;
    int focusIns = 0;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        ++focusIns;
        QtMaterialFlatButton::focusInEvent(event);
    }
};

// Searches the button's children recursively by type and returns the first match, or null; the
// tests rely on the button creating its machine as a child.
QtMaterialFlatButtonStateMachine* Machine(QtMaterialFlatButton& button)
{
    return button.findChild<QtMaterialFlatButtonStateMachine*>();
}

// Delivers a payload-free event such as Enter or Leave synchronously, without showing the widget
// or moving a real mouse.
void Send(QWidget& widget, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(&widget, &event);
}

// The focus reason is what separates the mouse path (pressed state) from the keyboard path
// (focused states) in the tests below.
void SendFocusIn(QWidget& widget, Qt::FocusReason reason)
{
    QFocusEvent event(QEvent::FocusIn, reason);
    QApplication::sendEvent(&widget, &event);
}

// An opaque single-colour icon; being pure red, any untinted icon pixel would show up in a count
// of red pixels.
QPixmap Square(const QColor& color, int size = 16)
{
    QPixmap p(size, size);
    p.fill(color);
    return p;
}

} // namespace

class TstFlatButton : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void themeFallbacks_data();
    void themeFallbacks();
    void setColoursOverrideTheme();
    void opaqueAndTransparentPaint();
    void cornerRadius();
    void hoverOverlayFadesInAndOut();
    void mouseFocusTurnsHoverIntoPress();
    void keyboardFocusShowsHaloState();
    void disabledLook();
    void haloOnlyWhenVisible();
    void checkableOverlay();
    void presetZeroChangesNothing();
    void onlyLeftAlignmentIsSpecial();
    void iconIsTintedInTextColour();
    void textTooWideBreaksOrElides_data();
    void textTooWideBreaksOrElides();
    void minimumSizeKeepsTheTextWhole_data();
    void minimumSizeKeepsTheTextWhole();
    void narrowButtonKeepsItsIconInside();
};

// Checks property defaults, the font, the clipping ripple overlay, and the durations and easing of
// the machine's animations keyed by the property each animates.
void TstFlatButton::defaults()
{
    QtMaterialFlatButton button;
    QCOMPARE(button.role(), Material::Primary);
    QCOMPARE(button.rippleStyle(), Material::NoRipple);
    QCOMPARE(button.iconPlacement(), Material::LeftIcon);
    QCOMPARE(button.overlayStyle(), Material::TintedOverlay);
    QCOMPARE(button.backgroundMode(), Qt::TransparentMode);
    QCOMPARE(button.textAlignment(), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(button.cornerRadius(), 9.0);
    QCOMPARE(button.baseOpacity(), 0.3);
    QCOMPARE(button.fontSize(), 12.0);
    QVERIFY(!button.isHaloVisible());
    QVERIFY(!button.useThemeColors());
    QVERIFY(!button.hasFixedRippleRadius());
    QCOMPARE(button.style(), &QtMaterialStyle::instance());
    QVERIFY(button.testAttribute(Qt::WA_Hover));
    QVERIFY(button.hasMouseTracking());
    QCOMPARE(button.font().family(), QStringLiteral("Roboto"));
    QCOMPARE(button.font().pointSize(), 12);
    QCOMPARE(button.font().weight(), 57);
    QCOMPARE(button.font().capitalization(), QFont::AllUppercase);

    auto* overlay = button.findChild<QtMaterialRippleOverlay*>();
    QVERIFY(overlay);
    QVERIFY(overlay->hasClipping());

    // The overlay and halo move with the timing the look depends on.
    auto* machine = Machine(button);
    QVERIFY(machine);
    QMap<QByteArray, int> durations;
    // findChildren is recursive, so animations nested in groups are found too; if two animate the
    // same property the map keeps the later one's duration.
    for (auto* animation : machine->findChildren<QPropertyAnimation*>()) {
        // The halo's scale factor belongs to the pulse group, which haloOnlyWhenVisible checks
        // instead.
        if (animation->propertyName() == "haloScaleFactor")
            continue;
        durations[animation->propertyName()] = animation->duration();
        if (animation->propertyName() != "checkedOverlayProgress")
            QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutCubic);
    }
    // QMap::value gives 0 for a property with no animation, so a missing animation fails here
    // rather than passing silently.
    QCOMPARE(durations.value("overlayOpacity"), 150);
    QCOMPARE(durations.value("haloOpacity"), 170);
    QCOMPARE(durations.value("haloSize"), 350);
    QCOMPARE(durations.value("checkedOverlayProgress"), 200);
}

void TstFlatButton::themeFallbacks_data()
{
    // Enums are carried as int and cast back in the test, so the columns need no registered
    // metatype for Qt::BGMode or Material::Role.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("background");

    // Opaque mode paints the text in canvas on the role colour; transparent mode uses the role
    // colour for both, the background key then only mattering when it is painted.
    QTest::newRow("opaque primary") << int(Qt::OpaqueMode) << int(Material::Primary) << "canvas" << "primary1";
    QTest::newRow("opaque secondary") << int(Qt::OpaqueMode) << int(Material::Secondary) << "canvas" << "accent1";
    QTest::newRow("opaque default") << int(Qt::OpaqueMode) << int(Material::Default) << "canvas" << "text";
    QTest::newRow("transparent primary") << int(Qt::TransparentMode) << int(Material::Primary) << "primary1"
                                         << "primary1";
    QTest::newRow("transparent secondary") << int(Qt::TransparentMode) << int(Material::Secondary) << "accent1"
                                           << "accent1";
    QTest::newRow("transparent default") << int(Qt::TransparentMode) << int(Material::Default) << "text"
                                         << "text";
}

void TstFlatButton::themeFallbacks()
{
    QFETCH(int, mode);
    QFETCH(int, role);
    QFETCH(QString, foreground);
    QFETCH(QString, background);

    QtMaterialFlatButton button;
    button.setBackgroundMode(Qt::BGMode(mode));
    button.setRole(Material::Role(role));

    // With no colours set, every getter falls back to the theme; the overlay follows the
    // foreground, and the disabled colours are the same for every mode and role.
    const QColor fg = QtMaterialStyle::instance().themeColor(foreground);
    QCOMPARE(button.foregroundColor(), fg);
    QCOMPARE(button.backgroundColor(), QtMaterialStyle::instance().themeColor(background));
    QCOMPARE(button.overlayColor(), fg);
    QCOMPARE(button.disabledForegroundColor(), Theme("disabled"));
    QCOMPARE(button.disabledBackgroundColor(), Theme("disabled3"));
}

void TstFlatButton::setColoursOverrideTheme()
{
    QtMaterialFlatButton button;
    button.setOverlayStyle(Material::NoOverlay);

    button.setForegroundColor(Qt::red);
    button.setBackgroundColor(Qt::green);
    button.setOverlayColor(Qt::blue);
    button.setDisabledForegroundColor(Qt::cyan);
    button.setDisabledBackgroundColor(Qt::magenta);
    QCOMPARE(button.foregroundColor(), QColor(Qt::red));
    QCOMPARE(button.backgroundColor(), QColor(Qt::green));
    QCOMPARE(button.overlayColor(), QColor(Qt::blue));
    QCOMPARE(button.disabledForegroundColor(), QColor(Qt::cyan));
    QCOMPARE(button.disabledBackgroundColor(), QColor(Qt::magenta));
    // Setting an overlay colour switches a NoOverlay button back to the tinted overlay, which this
    // compare pins down.
    QCOMPARE(button.overlayStyle(), Material::TintedOverlay);

    // With theme colours on, the getters ignore the set colours; role Primary in transparent mode
    // gives primary1 for foreground, background and overlay.
    button.setUseThemeColors(true);
    QCOMPARE(button.foregroundColor(), Theme("primary1"));
    QCOMPARE(button.backgroundColor(), Theme("primary1"));
    QCOMPARE(button.overlayColor(), Theme("primary1"));
    QCOMPARE(button.disabledForegroundColor(), Theme("disabled"));

    // Setting a colour switches theme colours off again.
    button.setBackgroundColor(Qt::yellow);
    QVERIFY(!button.useThemeColors());
    QCOMPARE(button.backgroundColor(), QColor(Qt::yellow));
    // The set colours were kept while theme colours were on: the red foreground comes back once a
    // setter switches theme colours off.
    QCOMPARE(button.foregroundColor(), QColor(Qt::red));
}

void TstFlatButton::opaqueAndTransparentPaint()
{
    QtMaterialFlatButton button(QStringLiteral("MMMM"));
    WhiteBackground(button);
    button.setFontSize(20);
    button.resize(200, 60);
    // A rectangle inside the padding, where the large text strokes fall; more than 20 matching
    // pixels there shows the text was drawn in that colour.
    const QRect inner(10, 5, 180, 50);

    button.setBackgroundMode(Qt::OpaqueMode);
    QImage image = Grab(button);
    // Pixel (5, 30) lies left of the text but inside the rounded background, so it shows the
    // background colour in opaque mode and the white window in transparent mode.
    QCOMPARE_COLOR(At(image, 5, 30), Theme("primary1"));
    QVERIFY(Count(image, Theme("canvas"), inner) > 20);

    button.setBackgroundMode(Qt::TransparentMode);
    image = Grab(button);
    QCOMPARE_COLOR(At(image, 5, 30), QColor(Qt::white));
    QVERIFY(Count(image, Theme("primary1"), inner) > 20);
}

// The default radius of 9 leaves the corner pixel (0, 0) unpainted; radius 0 fills out to both the
// top-left and the bottom-right (99, 39) of the 100 by 40 button.
void TstFlatButton::cornerRadius()
{
    QtMaterialFlatButton button;
    WhiteBackground(button);
    button.setBackgroundMode(Qt::OpaqueMode);
    button.resize(100, 40);

    QImage image = Grab(button);
    QCOMPARE_COLOR(At(image, 0, 0), QColor(Qt::white));
    QCOMPARE_COLOR(At(image, 50, 20), Theme("primary1"));

    button.setCornerRadius(0);
    image = Grab(button);
    QCOMPARE_COLOR(At(image, 0, 0), Theme("primary1"));
    QCOMPARE_COLOR(At(image, 99, 39), Theme("primary1"));
}

void TstFlatButton::hoverOverlayFadesInAndOut()
{
    QtMaterialFlatButton button;
    WhiteBackground(button);
    button.setBackgroundMode(Qt::OpaqueMode);
    button.setBackgroundColor(kNavy);
    button.resize(100, 40);
    auto* machine = Machine(button);
    // QStateMachine::start takes effect only once the event loop runs, so events sent before the
    // machine is running would find no active state.
    QTRY_VERIFY(machine->isRunning());

    Send(button, QEvent::Enter);
    // The state changes as soon as the event is sent, while the opacity it animates to is still at
    // its start value.
    QVERIFY(machine->configuration().contains(machine->hoveredState()));
    // A fade, not a jump: nothing has moved before the event loop runs.
    QVERIFY(machine->overlayOpacity() < 0.3);
    QTRY_COMPARE(machine->overlayOpacity(), 0.3);
    // The overlay is the foreground colour (canvas white) at the base opacity.
    QCOMPARE_COLOR(At(Grab(button), 50, 20), Over(Theme("canvas"), kNavy, 0.3));

    Send(button, QEvent::Leave);
    QVERIFY(machine->configuration().contains(machine->neutralState()));
    QTRY_COMPARE(machine->overlayOpacity(), 0.0);
    QCOMPARE_COLOR(At(Grab(button), 50, 20), kNavy);

    // A set overlay colour is used instead.
    button.setOverlayColor(Qt::red);
    Send(button, QEvent::Enter);
    QTRY_COMPARE(machine->overlayOpacity(), 0.3);
    QCOMPARE_COLOR(At(Grab(button), 50, 20), Over(Qt::red, kNavy, 0.3));
}

// Mouse focus arriving while hovered goes straight to the pressed state, skipping the
// hovered-and-focused one, and the FocusIn never reaches the button's handler.
void TstFlatButton::mouseFocusTurnsHoverIntoPress()
{
    ProbeButton button;
    auto* machine = Machine(button);
    QTRY_VERIFY(machine->isRunning());

    Send(button, QEvent::Enter);
    QVERIFY(machine->configuration().contains(machine->hoveredState()));

    SendFocusIn(button, Qt::MouseFocusReason);
    QTRY_VERIFY(machine->configuration().contains(machine->pressedState()));
    QVERIFY(!machine->configuration().contains(machine->hoveredFocusedState()));
    QCOMPARE(button.focusIns, 0); // consumed on the way
    QTRY_COMPARE(machine->haloSize(), 4.0);
    // The 350 ms halo animation has reached 4.0 by now, so the 150 ms overlay fade started on
    // Enter has finished and this compare needs no wait.
    QCOMPARE(machine->overlayOpacity(), 0.3);

    // Release does not leave the pressed state; leaving the button does.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    QVERIFY(machine->configuration().contains(machine->pressedState()));
    Send(button, QEvent::Leave);
    QVERIFY(machine->configuration().contains(machine->neutralFocusedState()));
}

// Tab focus does reach the button's handler, lands in the neutral focused state and fades the halo
// in to opacity 0.3 at size 0.7; a later FocusOut while hovered drops back to hovered and fades
// the halo out.
void TstFlatButton::keyboardFocusShowsHaloState()
{
    ProbeButton button;
    auto* machine = Machine(button);
    QTRY_VERIFY(machine->isRunning());

    SendFocusIn(button, Qt::TabFocusReason);
    QCOMPARE(button.focusIns, 1);
    QVERIFY(machine->configuration().contains(machine->neutralFocusedState()));
    QTRY_COMPARE(machine->haloOpacity(), 0.3);
    QTRY_COMPARE(machine->haloSize(), 0.7);

    Send(button, QEvent::Enter);
    QVERIFY(machine->configuration().contains(machine->hoveredFocusedState()));
    QEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(&button, &focusOut);
    QVERIFY(machine->configuration().contains(machine->hoveredState()));
    QTRY_COMPARE(machine->haloOpacity(), 0.0);
}

void TstFlatButton::disabledLook()
{
    QtMaterialFlatButton button(QStringLiteral("MMMM"));
    WhiteBackground(button);
    button.setFontSize(20);
    button.resize(200, 60);
    button.setBackgroundMode(Qt::OpaqueMode);
    button.setBackgroundColor(kNavy);
    button.setHaloVisible(true);
    auto* machine = Machine(button);
    // Overlay and halo values are forced on the machine directly, to show that disabled painting
    // ignores them rather than merely finding them at zero.
    machine->setOverlayOpacity(0.3);
    machine->setHaloOpacity(0.5);
    machine->setHaloSize(1);

    button.setEnabled(false);
    const QImage image = Grab(button);
    // Background only, in the disabled background colour: no overlay, no halo.
    QCOMPARE_COLOR(At(image, 5, 30), Theme("disabled3"));
    // Pixel (100, 3) lies in the top padding, away from the text, so it shows the background
    // alone.
    QCOMPARE_COLOR(At(image, 100, 3), Theme("disabled3"));
    // The disabled text colour is blended at its own alpha over the disabled background, not over
    // white.
    QVERIFY(Count(image, Over(Theme("disabled"), Theme("disabled3")), QRect(10, 5, 180, 50)) > 20);
    QCOMPARE(Count(image, Theme("canvas"), QRect(10, 5, 180, 50)), 0);
    // With a tolerance of 10, not a single pixel anywhere may still carry the set navy background.
    QCOMPARE(Count(image, kNavy, QRect(), 10), 0);

    button.setEnabled(true);
    QVERIFY(!Near(At(Grab(button), 5, 30), Theme("disabled3")));
}

// Halo opacity and size are set while the halo is hidden, so a white centre shows that visibility
// alone gates its painting.
void TstFlatButton::haloOnlyWhenVisible()
{
    QtMaterialFlatButton button;
    WhiteBackground(button);
    button.resize(100, 40);
    auto* machine = Machine(button);
    machine->setHaloOpacity(0.5);
    machine->setHaloSize(0.7);

    auto* pulse = machine->findChild<QSequentialAnimationGroup*>();
    QVERIFY(pulse);

    QCOMPARE_COLOR(At(Grab(button), 50, 20), QColor(Qt::white));
    // A hidden halo must not keep the animation timer ticking.
    QCOMPARE(pulse->state(), QAbstractAnimation::Stopped);

    button.setHaloVisible(true);
    // Transparent mode paints no background, so the halo is primary1 at opacity 0.5 over the white
    // window.
    QCOMPARE_COLOR(At(Grab(button), 50, 20), Over(Theme("primary1"), Qt::white, 0.5));
    // The halo pulses between 0.56 and 0.63 of its size while it is shown.
    QCOMPARE(pulse->state(), QAbstractAnimation::Running);
    // QTRY because the scale factor only moves as the running pulse advances.
    QTRY_VERIFY(machine->haloScaleFactor() >= 0.56 && machine->haloScaleFactor() <= 0.63);

    button.setHaloVisible(false);
    QCOMPARE(pulse->state(), QAbstractAnimation::Stopped);
    QCOMPARE_COLOR(At(Grab(button), 50, 20), QColor(Qt::white));
}

// The checkable preset turns checking on and the hover overlay and halo off; checking animates the
// checked overlay over its 200 ms to full strength.
void TstFlatButton::checkableOverlay()
{
    QtMaterialFlatButton button(nullptr, Material::CheckablePreset);
    WhiteBackground(button);
    button.resize(100, 40);
    QVERIFY(button.isCheckable());
    QCOMPARE(button.overlayStyle(), Material::NoOverlay);
    QVERIFY(!button.isHaloVisible());
    auto* machine = Machine(button);
    QTRY_VERIFY(machine->isRunning());
    QCOMPARE(machine->checkedOverlayProgress(), 0.0);

    button.setChecked(true);
    QTRY_VERIFY(machine->configuration().contains(machine->checkedState()));
    QTRY_COMPARE(machine->checkedOverlayProgress(), 1.0);
    // Transparent mode: the whole button in the foreground colour at 0.45.
    QCOMPARE_COLOR(At(Grab(button), 50, 20), Over(Theme("primary1"), Qt::white, 0.45));

    button.setChecked(false);
    QTRY_COMPARE(machine->checkedOverlayProgress(), 0.0);
    QCOMPARE_COLOR(At(Grab(button), 50, 20), QColor(Qt::white));
}

// Preset 0 leaves checkability, the overlay style and the painted image as they were; the images
// are compared exactly.
void TstFlatButton::presetZeroChangesNothing()
{
    QtMaterialFlatButton button(QStringLiteral("A"));
    button.setOverlayStyle(Material::GrayOverlay);
    const QImage before = Grab(button);
    button.setPreset(0);
    QVERIFY(!button.isCheckable());
    QCOMPARE(button.overlayStyle(), Material::GrayOverlay);
    QCOMPARE(Grab(button), before);
}

// A right alignment paints exactly like the default centred text; only a left alignment moves it.
void TstFlatButton::onlyLeftAlignmentIsSpecial()
{
    QtMaterialFlatButton button(QStringLiteral("MM"));
    button.resize(200, 40);
    const QImage centred = Grab(button);

    button.setTextAlignment(Qt::AlignRight);
    QCOMPARE(Grab(button), centred);

    button.setTextAlignment(Qt::AlignLeft);
    const QImage left = Grab(button);
    QVERIFY(left != centred);
    // Left-aligned text starts 12 pixels in.
    QCOMPARE(Count(left, Theme("primary1"), QRect(0, 0, 11, 40), 60), 0);
    QVERIFY(Count(left, Theme("primary1"), QRect(12, 0, 30, 40), 60) > 0);
}

void TstFlatButton::iconIsTintedInTextColour()
{
    QtMaterialFlatButton button(QStringLiteral("AB"));
    WhiteBackground(button);
    button.setIcon(QIcon(Square(Qt::red)));
    button.setIconSize(QSize(16, 16));

    const QSize text = button.fontMetrics().size(Qt::TextSingleLine, QStringLiteral("AB"));
    // The size hint is the text width plus 20 of padding, 16 of icon and a 12-pixel gap, and the
    // taller of text and icon plus 20; text of 20 by 15 gives 68 by 36.
    QCOMPARE(button.sizeHint(), QSize(text.width() + 20 + 16 + 12, qMax(text.height(), 16) + 20));

    button.resize(button.sizeHint());
    QImage image = Grab(button);
    // No red survives, even within tolerance 60, while at least the icon's 256 pixels are in
    // primary1: the icon is tinted in the text colour.
    QCOMPARE(Count(image, Qt::red, QRect(), 60), 0);
    QVERIFY(Count(image, Theme("primary1")) >= 16 * 16);

    button.setEnabled(false);
    image = Grab(button);
    // Disabled, the icon takes the disabled foreground, blended at its alpha over the white
    // window.
    QVERIFY(Count(image, Over(Theme("disabled"), Qt::white)) >= 16 * 16);
}

void TstFlatButton::textTooWideBreaksOrElides_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    // Width is 20 of padding plus this line's advance, plus 28 (16 icon, 12 gap) when the row has
    // an icon.
    QTest::addColumn<QString>("widthOf"); // the button is as wide as this line and its padding
    QTest::addColumn<int>("narrower");    // ... less this many pixels
    QTest::addColumn<int>("lines");       // room for this many lines of text
    QTest::addColumn<QString>("shown");   // "..." at the end: elided

    QTest::newRow("fits") << "Online Upgrade" << false << "Online Upgrade" << 0 << 1 << "Online Upgrade";
    QTest::newRow("fits with its icon") << "Online Upgrade" << true << "Online Upgrade" << 0 << 1
                                        << "Online Upgrade";
    QTest::newRow("two lines") << "Online Upgrade" << false << "Upgrade" << 0 << 2 << "Online\nUpgrade";
    QTest::newRow("two lines beside the icon") << "Online Upgrade" << true << "Upgrade" << 0 << 2
                                               << "Online\nUpgrade";
    QTest::newRow("first line as long as fits") << "Device Log Export" << false << "Device Log" << 0 << 2
                                                << "Device Log\nExport";
    // One pixel narrower than the line "Upgrade" needs, so even two lines cannot hold the text and
    // it is elided.
    QTest::newRow("a pixel short of two lines") << "Online Upgrade" << false << "Upgrade" << 1 << 2 << "...";
    QTest::newRow("too low for two lines") << "Online Upgrade" << false << "Upgrade" << 0 << 1 << "...";
    // A single word is never broken inside, so a button narrower than it elides.
    QTest::newRow("one word") << "GetMediaList" << false << "GetMedia" << 0 << 2 << "...";
    // Chinese breaks between any two characters.
    QTest::newRow("Chinese") << "刷新目录" << false << "刷新" << 0 << 2 << "刷新\n目录";
}

void TstFlatButton::textTooWideBreaksOrElides()
{
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(QString, widthOf);
    QFETCH(int, narrower);
    QFETCH(int, lines);
    QFETCH(QString, shown);

    QtMaterialFlatButton button(text);
    int width = 20 + button.fontMetrics().horizontalAdvance(widthOf) - narrower;
    if (icon) {
        button.setIcon(QIcon(Square(Qt::red)));
        button.setIconSize(QSize(16, 16));
        width += 16 + 12;
    }
    // Height is a whole number of font lines, so the row's lines value decides whether a second
    // line fits.
    button.resize(width, lines * button.fontMetrics().height());

    const QString displayed = button.displayedText();
    // An elided result is a single line ending in U+2026 and fits the text area, the width less
    // padding and any icon.
    if (shown == QLatin1String("...")) {
        QVERIFY2(displayed.endsWith(QChar(0x2026)), qPrintable(displayed));
        QVERIFY(!displayed.contains(QLatin1Char('\n')));
        QVERIFY(button.fontMetrics().horizontalAdvance(displayed) <= width - 20 - (icon ? 28 : 0));
    } else {
        QCOMPARE(displayed, shown);
    }
}

void TstFlatButton::minimumSizeKeepsTheTextWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<QString>("widest"); // the widest line at the narrowest break

    QTest::newRow("two words") << "Online Upgrade" << false << "Upgrade";
    QTest::newRow("two words and an icon") << "Local Upgrade" << true << "Upgrade";
    QTest::newRow("three words") << "Device Log Export" << false << "Device Log";
    QTest::newRow("one word") << "DeleteThis" << false << "DeleteThis";
    QTest::newRow("Chinese") << "请连接设备" << false << "请连接";
}

void TstFlatButton::minimumSizeKeepsTheTextWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(QString, widest);

    QtMaterialFlatButton button(text);
    if (icon) {
        button.setIcon(QIcon(Square(Qt::red)));
        button.setIconSize(QSize(16, 16));
    }
    // The minimum keeps the one-line height of the size hint but only the width of the widest line
    // at the narrowest break: for "Device Log Export" that is the line "Device Log" above
    // "Export".
    const QSize minimum = button.minimumSizeHint();
    QCOMPARE(minimum.height(), button.sizeHint().height());
    QVERIFY(minimum.width() <= button.sizeHint().width());
    QCOMPARE(minimum.width(), 20 + button.fontMetrics().horizontalAdvance(widest) + (icon ? 28 : 0));

    // At that size, and with room for two lines, the text shows whole.
    button.resize(minimum.width(), 2 * button.fontMetrics().height());
    QVERIFY2(!button.displayedText().contains(QChar(0x2026)), qPrintable(button.displayedText()));
    QCOMPARE(button.displayedText().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
             QString(text).remove(QLatin1Char(' ')));
}

void TstFlatButton::narrowButtonKeepsItsIconInside()
{
    // Narrower than its one-line text: the icon and the two lines beside it
    // still lie inside the button, rather than the block hanging over both
    // edges.
    QtMaterialFlatButton button(QStringLiteral("Online Upgrade"));
    WhiteBackground(button);
    button.setIcon(QIcon(Square(Qt::red)));
    button.setIconSize(QSize(16, 16));
    // Minimum width with a 60-pixel height, which the next check confirms is narrower than the
    // one-line size hint.
    button.resize(button.minimumSizeHint().width(), 60);
    QVERIFY(button.width() < button.sizeHint().width());
    const QImage image = Grab(button);
    // The whole tinted icon, left of the middle, and text on both halves of
    // the button's height.
    QVERIFY(Count(image, Theme("primary1"), QRect(0, 0, button.width() / 2, 60), 60) >= 16 * 16);
    // Text to the right of x = 30 both above and below the middle row 30 shows two lines beside
    // the icon.
    QVERIFY(Count(image, Theme("primary1"), QRect(30, 0, button.width() - 30, 29), 60) > 0);
    QVERIFY(Count(image, Theme("primary1"), QRect(30, 31, button.width() - 30, 29), 60) > 0);
}

QTEST_MAIN(TstFlatButton)
#include "tst_flatbutton.moc"
