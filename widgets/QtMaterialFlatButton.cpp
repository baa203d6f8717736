/*
 * A flat, Material-style push button. Its options and colours live in a private data object. A
 * state machine supplies the animated overlay, halo and checked values that the paint methods
 * read, and a ripple overlay draws press ripples clipped to the same rounded outline. Painting
 * runs in three steps: background, then halo, then text and icon. The text is fitted to the button
 * by breaking it onto two lines or eliding it. init() must run before any setter, because most
 * setters reach into the state machine it creates.
 */
#include "QtMaterialFlatButton.h"

#include "QtMaterialFlatButtonStateMachine.h"
#include "QtMaterialFlatButton_p.h"
#include "QtMaterialRipple.h"
#include "QtMaterialRippleOverlay.h"
#include "QtMaterialStyle.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QTextBoundaryFinder>

namespace {

// Used both as the painter's clip and as the ripple overlay's clip, so ripples keep the button's
// rounded corners.
QPainterPath RoundedPath(const QRect& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor ThemeColor(const char* key)
{
    return QtMaterialStyle::instance().themeColor(QLatin1String(key));
}

// Any role other than Primary or Secondary falls back to the theme's "text" colour.
QColor RoleColor(Material::Role role)
{
    switch (role) {
    case Material::Primary:
        return ThemeColor("primary1");
    case Material::Secondary:
        return ThemeColor("accent1");
    default:
        return ThemeColor("text");
    }
}

// The text put on two lines at one of its line-break opportunities (between
// words, or between two Chinese characters), and the wider line's width.
struct TwoLines
{
    QString first;
    QString second;
    // The advance of the wider of the two lines, which is the width this split needs.
    int width = 0;
};

// Every such split, in text order; none for a single word.
QList<TwoLines> LineSplits(const QString& text, const QFontMetrics& metrics)
{
    QList<TwoLines> splits;
    // Line mode yields the positions where a line may break, such as after a space or between two
    // Chinese characters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    // The loop stops at -1 (no boundary left) or at the end of the text, where the second line
    // would be empty.
    for (int at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        TwoLines split;
        split.first = text.left(at).trimmed();
        split.second = text.mid(at).trimmed();
        // Trimming can empty one half, for example at a boundary right after leading spaces, so
        // such splits are dropped.
        if (split.first.isEmpty() || split.second.isEmpty())
            continue;
        // For "SEND MUSIC" the break at 5 gives "SEND" and "MUSIC", and the width is the advance
        // of "MUSIC".
        split.width = qMax(metrics.horizontalAdvance(split.first), metrics.horizontalAdvance(split.second));
        splits.append(split);
    }
    return splits;
}

// The text to draw within `width` x `height` pixels: the text itself when it
// fits on one line; two lines, the first as long as fits, when both fit;
// otherwise the text elided on one line.
QString FitText(const QString& text, const QFontMetrics& metrics, int width, int height)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Two lines need twice the line height; a button lower than that goes straight to eliding.
    if (2 * metrics.height() <= height) {
        const QList<TwoLines> splits = LineSplits(text, metrics);
        // Later breaks are tried first, so the first fitting split has the longest first line.
        for (auto it = splits.crbegin(); it != splits.crend(); ++it) {
            if (it->width <= width)
                return it->first + QLatin1Char('\n') + it->second;
        }
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace

// ---------------------------------------------------------------------------
// Private data

QtMaterialFlatButtonPrivate::QtMaterialFlatButtonPrivate(QtMaterialFlatButton* q)
    : q_ptr(q)
{
}

QtMaterialFlatButtonPrivate::~QtMaterialFlatButtonPrivate() = default;

void QtMaterialFlatButtonPrivate::init()
{
    Q_Q(QtMaterialFlatButton);

    // Both objects are created before anything else, because setters such as setHaloVisible and
    // setRole use the state machine.
    rippleOverlay = new QtMaterialRippleOverlay(q);
    stateMachine = new QtMaterialFlatButtonStateMachine(q);

    q->setStyle(&QtMaterialStyle::instance());
    q->setAttribute(Qt::WA_Hover);
    q->setMouseTracking(true);

    QFont font(QStringLiteral("Roboto"), int(fontSize), 57);
    // The text is always drawn in capitals, whatever case it was set in.
    font.setCapitalization(QFont::AllUppercase);
    q->setFont(font);

    // At this point the rect is the one the button was created with; resizeEvent replaces the clip
    // path once the real size is known.
    rippleOverlay->setClipPath(RoundedPath(q->rect(), cornerRadius));
    rippleOverlay->setClipping(true);

    // Properties are set up before the machine starts, so it begins from the current colours and
    // options.
    stateMachine->setupProperties();
    stateMachine->start();
}

// ---------------------------------------------------------------------------
// Construction

QtMaterialFlatButton::QtMaterialFlatButton(QWidget* parent, Material::ButtonPreset preset)
    : QPushButton(parent)
    , d_ptr(new QtMaterialFlatButtonPrivate(this))
{
    // init() comes first, because applyPreset calls setHaloVisible, which needs the state machine.
    d_func()->init();
    applyPreset(preset);
}

QtMaterialFlatButton::QtMaterialFlatButton(const QString& text, QWidget* parent, Material::ButtonPreset preset)
    : QPushButton(text, parent)
    , d_ptr(new QtMaterialFlatButtonPrivate(this))
{
    d_func()->init();
    applyPreset(preset);
}

QtMaterialFlatButton::QtMaterialFlatButton(const QString& text, Material::Role role, QWidget* parent,
                                           Material::ButtonPreset preset)
    : QPushButton(text, parent)
    , d_ptr(new QtMaterialFlatButtonPrivate(this))
{
    d_func()->init();
    applyPreset(preset);
    setRole(role);
}

// This constructor takes a private object supplied by the caller in place of a new one.
QtMaterialFlatButton::QtMaterialFlatButton(QtMaterialFlatButtonPrivate& d, QWidget* parent,
                                           Material::ButtonPreset preset)
    : QPushButton(parent)
    , d_ptr(&d)
{
    d_func()->init();
    applyPreset(preset);
}

QtMaterialFlatButton::~QtMaterialFlatButton() = default;

void QtMaterialFlatButton::applyPreset(Material::ButtonPreset preset)
{
    // Only the checkable preset changes anything; every other preset keeps the defaults from
    // init().
    if (preset != Material::CheckablePreset)
        return;
    // A checkable button shows its state with the checked fill, so the hover overlay and the
    // pulsing halo are turned off.
    setOverlayStyle(Material::NoOverlay);
    setCheckable(true);
    setHaloVisible(false);
}

// ---------------------------------------------------------------------------
// Colours and options

void QtMaterialFlatButton::setUseThemeColors(bool value)
{
    Q_D(QtMaterialFlatButton);
    // An unchanged value returns early, so the state machine is not set up again for nothing.
    if (d->useThemeColors == value)
        return;
    d->useThemeColors = value;
    d->stateMachine->setupProperties();
}

bool QtMaterialFlatButton::useThemeColors() const
{
    return d_func()->useThemeColors;
}

void QtMaterialFlatButton::setRole(Material::Role role)
{
    Q_D(QtMaterialFlatButton);
    d->role = role;
    d->stateMachine->setupProperties();
}

Material::Role QtMaterialFlatButton::role() const
{
    return d_func()->role;
}

void QtMaterialFlatButton::setForegroundColor(const QColor& color)
{
    Q_D(QtMaterialFlatButton);
    d->foregroundColor = color;
    // Setting any explicit colour turns theme colours off for every getter. A colour that was
    // never set is still invalid, though, so its getter keeps falling back to the theme.
    d->useThemeColors = false;
    update();
}

QColor QtMaterialFlatButton::foregroundColor() const
{
    Q_D(const QtMaterialFlatButton);
    // With theme colours in opaque mode, the text is drawn in the canvas colour over a
    // role-coloured fill. In transparent mode the text itself takes the role colour.
    if (d->useThemeColors || !d->foregroundColor.isValid()) {
        if (d->bgMode == Qt::OpaqueMode)
            return ThemeColor("canvas");
        return RoleColor(d->role);
    }
    return d->foregroundColor;
}

void QtMaterialFlatButton::setBackgroundColor(const QColor& color)
{
    Q_D(QtMaterialFlatButton);
    d->backgroundColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialFlatButton::backgroundColor() const
{
    Q_D(const QtMaterialFlatButton);
    if (d->useThemeColors || !d->backgroundColor.isValid())
        return RoleColor(d->role);
    return d->backgroundColor;
}

void QtMaterialFlatButton::setOverlayColor(const QColor& color)
{
    Q_D(QtMaterialFlatButton);
    d->overlayColor = color;
    d->useThemeColors = false;
    // An explicit overlay colour only shows with the tinted overlay, so the style is switched to
    // it.
    setOverlayStyle(Material::TintedOverlay);
    update();
}

QColor QtMaterialFlatButton::overlayColor() const
{
    Q_D(const QtMaterialFlatButton);
    // Without its own colour, the overlay uses the foreground colour.
    if (d->useThemeColors || !d->overlayColor.isValid())
        return foregroundColor();
    return d->overlayColor;
}

void QtMaterialFlatButton::setDisabledForegroundColor(const QColor& color)
{
    Q_D(QtMaterialFlatButton);
    d->disabledColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialFlatButton::disabledForegroundColor() const
{
    Q_D(const QtMaterialFlatButton);
    if (d->useThemeColors || !d->disabledColor.isValid())
        return ThemeColor("disabled");
    return d->disabledColor;
}

void QtMaterialFlatButton::setDisabledBackgroundColor(const QColor& color)
{
    Q_D(QtMaterialFlatButton);
    d->disabledBackgroundColor = color;
    d->useThemeColors = false;
    update();
}

QColor QtMaterialFlatButton::disabledBackgroundColor() const
{
    Q_D(const QtMaterialFlatButton);
    if (d->useThemeColors || !d->disabledBackgroundColor.isValid())
        return ThemeColor("disabled3");
    return d->disabledBackgroundColor;
}

void QtMaterialFlatButton::setFontSize(qreal size)
{
    Q_D(QtMaterialFlatButton);
    // fontSize is stored as well as applied to the font.
    d->fontSize = size;
    QFont f(font());
    f.setPointSizeF(size);
    setFont(f);
    update();
}

qreal QtMaterialFlatButton::fontSize() const
{
    return d_func()->fontSize;
}

void QtMaterialFlatButton::setHaloVisible(bool visible)
{
    Q_D(QtMaterialFlatButton);
    d->haloVisible = visible;
    // The halo pulse runs only while the halo is visible, so a hidden halo costs no animation.
    d->stateMachine->setHaloPulseRunning(visible);
    update();
}

bool QtMaterialFlatButton::isHaloVisible() const
{
    return d_func()->haloVisible;
}

void QtMaterialFlatButton::setOverlayStyle(Material::OverlayStyle style)
{
    d_func()->overlayStyle = style;
    update();
}

Material::OverlayStyle QtMaterialFlatButton::overlayStyle() const
{
    return d_func()->overlayStyle;
}

void QtMaterialFlatButton::setRippleStyle(Material::RippleStyle style)
{
    d_func()->rippleStyle = style;
}

Material::RippleStyle QtMaterialFlatButton::rippleStyle() const
{
    return d_func()->rippleStyle;
}

void QtMaterialFlatButton::setIconPlacement(Material::ButtonIconPlacement placement)
{
    d_func()->iconPlacement = placement;
    update();
}

Material::ButtonIconPlacement QtMaterialFlatButton::iconPlacement() const
{
    return d_func()->iconPlacement;
}

void QtMaterialFlatButton::setCornerRadius(qreal radius)
{
    d_func()->cornerRadius = radius;
    // Painting reads the radius on each paint, but the ripple clip path is stored, so it is
    // rebuilt here.
    updateClipPath();
    update();
}

qreal QtMaterialFlatButton::cornerRadius() const
{
    return d_func()->cornerRadius;
}

void QtMaterialFlatButton::setBackgroundMode(Qt::BGMode mode)
{
    Q_D(QtMaterialFlatButton);
    d->bgMode = mode;
    d->stateMachine->setupProperties();
}

Qt::BGMode QtMaterialFlatButton::backgroundMode() const
{
    return d_func()->bgMode;
}

void QtMaterialFlatButton::setBaseOpacity(qreal opacity)
{
    Q_D(QtMaterialFlatButton);
    d->baseOpacity = opacity;
    d->stateMachine->setupProperties();
}

qreal QtMaterialFlatButton::baseOpacity() const
{
    return d_func()->baseOpacity;
}

void QtMaterialFlatButton::setCheckable(bool value)
{
    Q_D(QtMaterialFlatButton);
    d->stateMachine->updateCheckedStatus();
    QPushButton::setCheckable(value);
}

void QtMaterialFlatButton::setHasFixedRippleRadius(bool value)
{
    d_func()->useFixedRippleRadius = value;
}

bool QtMaterialFlatButton::hasFixedRippleRadius() const
{
    return d_func()->useFixedRippleRadius;
}

void QtMaterialFlatButton::setFixedRippleRadius(qreal radius)
{
    Q_D(QtMaterialFlatButton);
    d->fixedRippleRadius = radius;
    // Giving a radius also switches the ripple to use it in place of half the width.
    setHasFixedRippleRadius(true);
}

void QtMaterialFlatButton::setTextAlignment(Qt::Alignment alignment)
{
    // Only Qt::AlignLeft is treated specially when drawing; every other value is centred.
    d_func()->textAlignment = alignment;
}

Qt::Alignment QtMaterialFlatButton::textAlignment() const
{
    return d_func()->textAlignment;
}

QSize QtMaterialFlatButton::sizeHint() const
{
    // Polishing first lets a style or style sheet font count in the measurement.
    ensurePolished();

    const QSize label(fontMetrics().size(Qt::TextSingleLine, text()));
    // There are 20 px of padding each way. A 60x16 label gives 80x36, and an icon adds its width
    // plus IconPadding and can raise the height.
    int w = 20 + label.width();
    int h = label.height();
    if (!icon().isNull()) {
        w += iconSize().width() + IconPadding;
        h = qMax(h, iconSize().height());
    }
    return QSize(w, 20 + h);
}

QSize QtMaterialFlatButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const QFontMetrics metrics = fontMetrics();
    int textWidth = metrics.horizontalAdvance(text());
    const QList<TwoLines> splits = LineSplits(text(), metrics);
    // The narrowest two-line split sets the minimum. For "SEND MUSIC" that is the width of "MUSIC"
    // rather than of the whole text.
    for (const TwoLines& split : splits)
        textWidth = qMin(textWidth, split.width);
    int w = 20 + textWidth;
    if (!icon().isNull())
        w += iconSize().width() + IconPadding;
    // The minimum never exceeds the hint's width, and the hint's height is kept.
    return QSize(qMin(w, hint.width()), hint.height());
}

QString QtMaterialFlatButton::displayedText() const
{
    // The same 20 px padding and icon room as sizeHint. The result is clamped at 0 so the text is
    // never fitted to a negative width.
    int width = size().width() - 20;
    if (!icon().isNull())
        width -= iconSize().width() + IconPadding;
    return FitText(text(), fontMetrics(), qMax(width, 0), height());
}

// ---------------------------------------------------------------------------
// Events

void QtMaterialFlatButton::checkStateSet()
{
    // Called when the checked state is set from code; the state machine learns of it before the
    // base class handles it.
    d_func()->stateMachine->updateCheckedStatus();
    QPushButton::checkStateSet();
}

void QtMaterialFlatButton::mousePressEvent(QMouseEvent* event)
{
    Q_D(QtMaterialFlatButton);

    if (d->rippleStyle != Material::NoRipple) {
        // A centred ripple starts at the middle of the button; any other ripple starts where it
        // was pressed.
        const QPoint pos = d->rippleStyle == Material::CenteredRipple ? rect().center() : event->pos();
        auto* ripple = new QtMaterialRipple(pos);
        // Without a fixed radius, the ripple grows to half the button's width.
        ripple->setRadiusEndValue(d->useFixedRippleRadius ? d->fixedRippleRadius : width() / 2.0);
        ripple->setOpacityStartValue(0.35);
        ripple->setColor(foregroundColor());
        ripple->radiusAnimation()->setDuration(600);
        ripple->opacityAnimation()->setDuration(1300);
        d->rippleOverlay->addRipple(ripple);
    }

    QPushButton::mousePressEvent(event);
}

void QtMaterialFlatButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    // The base release may toggle the checked state, so the state machine is updated after it.
    d_func()->stateMachine->updateCheckedStatus();
}

void QtMaterialFlatButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Keeps the ripple clip matching the new size and the rounded outline.
    updateClipPath();
}

void QtMaterialFlatButton::paintEvent(QPaintEvent*)
{
    Q_D(QtMaterialFlatButton);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Only the background and halo are clipped to the rounded corners.
    if (d->cornerRadius > 0)
        painter.setClipPath(RoundedPath(rect(), d->cornerRadius));

    drawBackground(&painter);
    drawHalo(&painter);

    // Opacity and clipping are reset, so the text and icon are drawn fully opaque and unclipped
    // after a faded overlay.
    painter.setOpacity(1);
    painter.setClipping(false);

    drawForeground(&painter);
}

// ---------------------------------------------------------------------------
// Painting

void QtMaterialFlatButton::drawBackground(QPainter* painter)
{
    Q_D(QtMaterialFlatButton);

    const qreal overlayOpacity = d->stateMachine->overlayOpacity();
    const qreal checkedProgress = d->stateMachine->checkedOverlayProgress();

    // In opaque mode the whole rect is filled first, in the disabled fill colour when the button
    // is off.
    if (d->bgMode == Qt::OpaqueMode) {
        painter->setOpacity(1);
        painter->setPen(Qt::NoPen);
        painter->setBrush(isEnabled() ? backgroundColor() : disabledBackgroundColor());
        painter->drawRect(rect());
    }

    // A disabled button shows neither the hover overlay nor the checked fill.
    if (!isEnabled())
        return;

    if (d->overlayStyle != Material::NoOverlay && overlayOpacity > 0) {
        painter->setOpacity(overlayOpacity);
        painter->setPen(Qt::NoPen);
        painter->setBrush(d->overlayStyle == Material::TintedOverlay ? overlayColor() : QColor(Qt::gray));
        painter->drawRect(rect());
    }

    if (isCheckable() && checkedProgress > 0) {
        // The checked fill grows down from the top. At progress 0.5 on a 40 px button in
        // transparent mode it is a 20 px strip at opacity 0.225.
        const qreal factor = d->bgMode == Qt::TransparentMode ? 0.45 : 0.7;
        QRect r(rect());
        r.setHeight(int(r.height() * checkedProgress));
        painter->setOpacity(checkedProgress * factor);
        painter->setPen(Qt::NoPen);
        painter->setBrush(foregroundColor());
        painter->drawRect(r);
    }
}

void QtMaterialFlatButton::drawHalo(QPainter* painter)
{
    Q_D(QtMaterialFlatButton);

    const qreal opacity = d->stateMachine->haloOpacity();
    // Nothing is drawn for a hidden halo, a disabled button or a fully faded pulse.
    if (!d->haloVisible || !isEnabled() || opacity <= 0)
        return;

    // The radius is the button width scaled by the state machine's two halo values.
    const qreal radius = width() * d->stateMachine->haloScaleFactor() * d->stateMachine->haloSize();
    painter->setOpacity(opacity);
    painter->setPen(Qt::NoPen);
    painter->setBrush(foregroundColor());
    painter->drawEllipse(QRectF(rect()).center(), radius, radius);
}

void QtMaterialFlatButton::drawForeground(QPainter* painter)
{
    Q_D(QtMaterialFlatButton);

    if (isEnabled()) {
        QColor pen = foregroundColor();
        const qreal p = d->stateMachine->checkedOverlayProgress();
        if (isCheckable() && p > 0) {
            // As the checked fill grows, the text colour blends toward white in transparent mode,
            // or toward the background colour otherwise.
            const QColor target = d->bgMode == Qt::TransparentMode ? QColor(Qt::white) : backgroundColor();
            // At full progress the target colour is used as it is, so the blend's truncation
            // leaves no off-by-one colour.
            if (qFuzzyCompare(p, qreal(1))) {
                pen = target;
            } else {
                // For example, at p = 0.25 a red of 200 moving toward 255 gives int(150 + 63.75) =
                // 213.
                auto mix = [p](int source, int to) { return int(source * (1 - p) + to * p); };
                pen = QColor(mix(pen.red(), target.red()), mix(pen.green(), target.green()),
                             mix(pen.blue(), target.blue()), mix(pen.alpha(), target.alpha()));
            }
        }
        painter->setPen(pen);
    } else {
        painter->setPen(disabledForegroundColor());
    }

    // A text wider than the button is broken or elided rather than cut off
    // at both ends; a text that fits is drawn as it is.
    const QString label = displayedText();

    if (icon().isNull()) {
        if (d->textAlignment == Qt::AlignLeft)
            painter->drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        else
            painter->drawText(rect(), Qt::AlignCenter, label);
        return;
    }

    // Flag 0 measures multi-line text, so a two-line label gets its full height.
    const QSize textSize(fontMetrics().size(0, label));
    const QSize base(size() - textSize);
    const int iw = iconSize().width() + IconPadding;
    // When centred, the text and icon block starts at (width - text width - iw) / 2.
    const QPoint pos(d->textAlignment == Qt::AlignLeft ? 12 : (base.width() - iw) / 2, 0);

    QRect textGeometry(pos + QPoint(0, base.height() / 2), textSize);
    QRect iconGeometry(pos + QPoint(0, (height() - iconSize().height()) / 2), iconSize());

    // A left icon pushes the text right by the icon's room; a right icon is moved past the text
    // plus IconPadding.
    if (d->iconPlacement == Material::LeftIcon)
        textGeometry.translate(iw, 0);
    else
        iconGeometry.translate(textSize.width() + IconPadding, 0);

    painter->drawText(textGeometry, Qt::AlignCenter, label);

    // The icon is drawn in the pen's colour, so it follows the disabled and checked colours of the
    // text.
    painter->drawImage(iconGeometry,
                       TintedImage(icon().pixmap(iconSize(), QIcon::Normal, QIcon::Off), painter->pen().color()));
}

void QtMaterialFlatButton::updateClipPath()
{
    Q_D(QtMaterialFlatButton);
    // Keeps the ripples inside the same rounded outline that paintEvent clips the background to.
    d->rippleOverlay->setClipPath(RoundedPath(rect(), d->cornerRadius));
}
