#pragma once

// The check that the media player library can serve players, small enough for the host's launcher
// to run it without loading the application: it needs QtCore and, once called, libmpv.

namespace vorlane {

// The argument that makes the host check the media player library and end (checkMediaPlayer).
inline constexpr char kCheckMediaPlayerArgument[] = "--check-media-player";

// Loads the library and starts and stops a player core: raises MediaPlayerError with the reason
// when it cannot.
void initializeMpvLibrary();

// initializeMpvLibrary as a program's answer: 0 when the library can serve players, else 1 with
// the reason on standard output.
int checkMediaPlayer();

}  // namespace vorlane
