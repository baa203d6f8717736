/*
 * Shows messages in four phases: Idle, Entering, Visible and Leaving. One QVariantAnimation drives
 * m_progress between 0 and 1 in both directions, and its finished signal moves the phase on.
 * Entering becomes Visible and starts the single-shot hide timer; Leaving becomes Idle and calls
 * showNext. Messages wait in two places: a single instant slot, which showNext takes first, and a
 * queue of ordinary messages. paintEvent and messageRect read m_progress to slide and fade the box
 * up from the bottom edge.
 */
#include "QtMaterialSnackbar.h"

#include "QtMaterialStyle.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {
constexpr int kPadding = 12;
constexpr int kBottomMargin = 0;
constexpr int kSlideMs = 300;
constexpr int kBoxWidth = 300;
constexpr qreal kFontSize = 12;
constexpr qreal kBackgroundOpacity = 0.9;
} // namespace

QtMaterialSnackbar::QtMaterialSnackbar(QWidget* parent)
    : QtMaterialOverlayWidget(parent)
    , m_slide(new QVariantAnimation(this))
    , m_hideTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);

    QFont f(font());
    f.setPointSizeF(kFontSize);
    setFont(f);

    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // m_progress changes only here, so a slide restarted midway begins from where the box stands
    // now.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_slide, &QVariantAnimation::finished, this, &QtMaterialSnackbar::onSlideFinished);

    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QtMaterialSnackbar::startHiding);

    hide();
}

QtMaterialSnackbar::~QtMaterialSnackbar() = default;

void QtMaterialSnackbar::setAutoHideDuration(int msecs)
{
    // A negative duration becomes 0, and the box then starts leaving on the timer's first turn.
    m_duration = qMax(0, msecs);
}

QColor QtMaterialSnackbar::backgroundColor() const
{
    return QtMaterialStyle::instance().themeColor(QStringLiteral("text"));
}

QColor QtMaterialSnackbar::textColor() const
{
    return QtMaterialStyle::instance().themeColor(QStringLiteral("canvas"));
}

QStringList QtMaterialSnackbar::pendingMessages() const
{
    return m_instant.isEmpty() ? m_queue : QStringList{m_instant} + m_queue;
}

void QtMaterialSnackbar::addMessage(const QString& message)
{
    // A text that is leaving may be queued again, since it will be gone before the queue is
    // served. A text that is entering or visible may not.
    const bool onScreen = message == m_current && m_phase != Phase::Leaving;
    if (onScreen || m_queue.contains(message))
        return;
    m_queue.append(message);
    if (m_phase == Phase::Idle)
        showNext();
}

void QtMaterialSnackbar::addInstantMessage(const QString& message)
{
    m_instant = message;
    switch (m_phase) {
    case Phase::Idle:
        showNext();
        break;
    case Phase::Entering:
    case Phase::Visible:
        // A message that must be read keeps its time; the notice follows it.
        if (m_currentInstant)
            startHiding();
        break;
    case Phase::Leaving:
        // Already on its way out; the new message is next in line, in place
        // of any instant one that was waiting there.
        break;
    }
}

void QtMaterialSnackbar::showNext()
{
    if (m_instant.isEmpty() && m_queue.isEmpty()) {
        m_phase = Phase::Idle;
        m_current.clear();
        hide();
        return;
    }
    // The instant slot is served first, so an instant message overtakes ordinary messages already
    // in the queue.
    m_currentInstant = !m_instant.isEmpty();
    if (m_currentInstant) {
        m_current = m_instant;
        m_instant.clear();
    } else {
        m_current = m_queue.takeFirst();
    }
    m_phase = Phase::Entering;
    // Without a parent the geometry stays as it is, and the box is placed within whatever size the
    // widget already has.
    if (parentWidget())
        setGeometry(overlayGeometry());
    show();
    raise();
    m_slide->stop();
    // Starting from m_progress rather than 0 keeps the box from jumping when it has not fully gone
    // down.
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(1.0);
    m_slide->start();
}

void QtMaterialSnackbar::startHiding()
{
    // Stopping the timer keeps a pending timeout from calling this again while the box is already
    // leaving.
    m_hideTimer->stop();
    m_phase = Phase::Leaving;
    m_slide->stop();
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void QtMaterialSnackbar::onSlideFinished()
{
    // A finish in any other phase changes nothing.
    if (m_phase == Phase::Entering) {
        m_phase = Phase::Visible;
        emit messageShown(m_current);
        m_hideTimer->start(m_duration);
    } else if (m_phase == Phase::Leaving) {
        // The text is copied before clearing, so the signal names the message that left. The
        // signal goes out before showNext starts the next message.
        const QString gone = m_current;
        m_current.clear();
        m_phase = Phase::Idle;
        emit messageHidden(gone);
        showNext();
    }
}

QSize QtMaterialSnackbar::boxSize() const
{
    // For example, a 250-pixel-wide widget gives a 250-pixel box with 226 pixels for text, while a
    // widget of width 0 uses the full 300. The 10000-pixel height only bounds the word-wrap
    // measurement.
    const int maxWidth = width() > 0 ? qMin(kBoxWidth, width()) : kBoxWidth;
    const int textWidth = qMax(1, maxWidth - 2 * kPadding);
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, 10000),
                                                  Qt::AlignCenter | Qt::TextWordWrap, m_current);
    return QSize(maxWidth, text.height() + 2 * kPadding);
}

QRect QtMaterialSnackbar::messageRect() const
{
    if (m_current.isEmpty())
        return QRect();
    const QSize box = boxSize();
    const int restingTop = height() - kBottomMargin - box.height();
    // For example, a 60-pixel box at progress 0.25 sits 45 pixels below its resting top. At
    // progress 0 it lies just below the widget's bottom edge.
    const int top = restingTop + int((1 - m_progress) * box.height());
    return QRect((width() - box.width()) / 2, top, box.width(), box.height());
}

void QtMaterialSnackbar::paintEvent(QPaintEvent*)
{
    if (m_current.isEmpty() || m_progress <= 0)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRect box = messageRect();
    // The background reaches at most 0.9 opacity, while the text reaches full opacity.
    painter.setOpacity(m_progress * kBackgroundOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(box, 3, 3);

    painter.setOpacity(m_progress);
    painter.setPen(textColor());
    painter.drawText(box.adjusted(kPadding, kPadding, -kPadding, -kPadding),
                     Qt::AlignCenter | Qt::TextWordWrap, m_current);
}
