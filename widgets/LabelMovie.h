#pragma once

class QLabel;
class QMovie;
class QSize;

// An animation in a label costs nothing while nobody sees it, and little
// while somebody does.

// Lets the label's movie run while the label is shown and `play` is set: it
// pauses when the label is hidden (its page left, the window minimised) and
// goes on from the same frame when the label is shown again. Follows the
// movie the label holds at each show and hide. While shown, a new frame
// repaints only the area in which it differs from the frame before (call
// again after QLabel::setMovie).
void PlayLabelMovie(QLabel* label, bool play = true);

// Keeps each frame once it is decoded, so that later loops only show them.
// Call before the movie first plays.
void KeepMovieFrames(QMovie* movie);

// Sets the size the movie's frames are scaled to. A new size drops the kept
// frames, so each frame is scaled once for it rather than on every loop; a
// running or paused movie stays at the frame it showed.
void SetMovieFrameSize(QMovie* movie, const QSize& size);
