#include "LabelMovie.h"

#include <QEvent>
#include <QLabel>
#include <QMovie>

namespace {

const char kPlayProperty[] = "ovuPlayMovie";

class LabelMovieFilter : public QObject
{
public:
    using QObject::QObject;

    static void Sync(QLabel* label, bool shown)
    {
        QMovie* movie = label->movie();
        if (!movie)
            return;
        if (shown && label->property(kPlayProperty).toBool()) {
            if (movie->state() == QMovie::Paused)
                movie->setPaused(false);
            else if (movie->state() == QMovie::NotRunning)
                movie->start();
        } else if (movie->state() == QMovie::Running) {
            movie->setPaused(true);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A minimised window leaves its labels "visible", so the event
        // itself tells, not isVisible().
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            Sync(static_cast<QLabel*>(watched), event->type() == QEvent::Show);
        return false;
    }
};

} // namespace

void PlayLabelMovie(QLabel* label, bool play)
{
    if (!label->findChild<LabelMovieFilter*>(QString(), Qt::FindDirectChildrenOnly))
        label->installEventFilter(new LabelMovieFilter(label));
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
