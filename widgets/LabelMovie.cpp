#include "LabelMovie.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QStyle>

#include <cstring>

namespace {

const char kPlayProperty[] = "ovuPlayMovie";

// The smallest rectangle that holds every pixel in which two frames of the
// same size differ; empty when they are alike.
QRect ChangedArea(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return a.rect();
    const size_t rowBytes = size_t(a.width()) * size_t(a.depth()) / 8;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return QRect();
    if (a.depth() != 32)
        return QRect(0, top, a.width(), bottom - top + 1);
    int left = a.width();
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto* pa = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        int x = 0;
        while (x < left && pa[x] == pb[x])
            ++x;
        left = x < left ? x : left;
        int r = a.width() - 1;
        while (r > right && pa[r] == pb[r])
            --r;
        right = r > right ? r : right;
    }
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

class LabelMovieFilter : public QObject
{
public:
    using QObject::QObject;

    static void Sync(QLabel* label, bool shown)
    {
        QMovie* movie = label->movie();
        if (!movie)
            return;
        if (shown)
            Filter(label)->RepaintChangesOnly(label, movie);
        if (shown && label->property(kPlayProperty).toBool()) {
            if (movie->state() == QMovie::Paused)
                movie->setPaused(false);
            else if (movie->state() == QMovie::NotRunning)
                movie->start();
        } else if (movie->state() == QMovie::Running) {
            movie->setPaused(true);
        }
    }

    static LabelMovieFilter* Filter(QLabel* label)
    {
        auto* filter = label->findChild<LabelMovieFilter*>(QString(), Qt::FindDirectChildrenOnly);
        if (!filter) {
            filter = new LabelMovieFilter(label);
            label->installEventFilter(filter);
        }
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimised window leaves its labels "visible", so the event
        // itself tells, not isVisible().
        // A label being destroyed is hidden by QWidget's destructor, when it
        // is no longer a QLabel: qobject_cast tells, and it is left alone.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                Sync(label, event->type() == QEvent::Show);
        }
        return false;
    }

private:
    // A label repaints its movie's whole frame for every new frame, though
    // an animation mostly moves a small part of it. Once the label's own
    // repaint is taken off the movie (QLabel::setMovie puts it back), each
    // frame repaints only the area in which it differs from the frame shown
    // before, worked out once per pair of frames. A label whose contents are
    // scaled keeps its own repaint.
    void RepaintChangesOnly(QLabel* label, QMovie* movie)
    {
        if (label->hasScaledContents())
            return;
        if (!QObject::disconnect(movie, SIGNAL(updated(QRect)), label, SLOT(_q_movieUpdated(QRect))))
            return;
        connect(movie, &QMovie::updated, this, &LabelMovieFilter::FrameUpdated, Qt::UniqueConnection);
    }

    void FrameUpdated(const QRect& frameRect)
    {
        auto* label = qobject_cast<QLabel*>(parent());
        if (!label)
            return;
        auto* movie = qobject_cast<QMovie*>(sender());
        if (!movie || label->movie() != movie || !movie->isValid())
            return;
        const QPixmap frame = movie->currentPixmap();
        QRect area = frameRect;
        if (shownMovie_ == movie && !shown_.isNull() && shown_.size() == frame.size()) {
            const QPair<qint64, qint64> key(shown_.cacheKey(), frame.cacheKey());
            auto it = changedAreas_.constFind(key);
            if (it == changedAreas_.constEnd()) {
                // Kept frames give the same pairs on every loop; a new size
                // or file gives new ones.
                if (changedAreas_.size() >= kMaxAreas)
                    changedAreas_.clear();
                it = changedAreas_.insert(key, ChangedArea(shown_.toImage(), frame.toImage()));
            }
            area = *it;
        }
        shown_ = frame;
        shownMovie_ = movie;
        if (area.isEmpty())
            return;
        // Where the label draws the frame, as its paint event places it.
        QRect r = label->style()->itemPixmapRect(label->contentsRect(), int(label->alignment()), frame);
        r.translate(area.topLeft());
        r.setSize(area.size().boundedTo(r.size()));
        label->update(r);
    }

    static constexpr int kMaxAreas = 256;
    QPointer<QMovie> shownMovie_;
    QPixmap shown_;
    QHash<QPair<qint64, qint64>, QRect> changedAreas_;
};

} // namespace

void PlayLabelMovie(QLabel* label, bool play)
{
    LabelMovieFilter::Filter(label);
    label->setProperty(kPlayProperty, play);
    LabelMovieFilter::Sync(label, label->isVisible());
}

void KeepMovieFrames(QMovie* movie)
{
    movie->setCacheMode(QMovie::CacheAll);
}

void SetMovieFrameSize(QMovie* movie, const QSize& size)
{
    if (movie->scaledSize() == size)
        return;
    const QMovie::MovieState state = movie->state();
    const int frame = movie->currentFrameNumber();
    const QString file = movie->fileName();
    if (file.isEmpty()) {
        movie->setScaledSize(size);
        return;
    }
    movie->stop();
    // Reading the file afresh is what drops the frames kept at the old size.
    movie->setFileName(file);
    movie->setScaledSize(size);
    if (state == QMovie::NotRunning)
        return;
    movie->start();
    if (frame > 0)
        movie->jumpToFrame(frame);
    if (state == QMovie::Paused)
        movie->setPaused(true);
}
