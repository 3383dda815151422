// Test-only switches of the SDL platform, read from the environment, for the benchmarks and the
// robustness tests that run the real program: ending a run by itself, and reporting its frames.
#pragma once

namespace sdlp {

// Called by PresentFrame at the end of every frame, after its present (a frame that sends nothing
// to the display counts as well). On its first call it reads
//   ZAKURIMO_EXIT_AFTER_LOADED_FRAMES=N  once N frames have been presented with nothing left to
//                                        load, the window reads as closed (the game ends with 0);
//   ZAKURIMO_REPORT_FRAMES=1             at exit, one line on standard error:
//     "zakurimo-frames: presented=P loaded_at_us=T first_loaded_60s=F"
//     P frames presented in all; T the steady (monotonic) clock in microseconds at the first
//     frame presented with everything loaded; F the frames presented in the 60 s from that one;
//   ZAKURIMO_FRAME_CPU_LOG=PATH          at exit, PATH holds one line per frame:
//     "T C L": T the steady clock in microseconds at the frame's present, C the calling (main)
//     thread's CPU time in nanoseconds since the previous frame's (so the pacing sleep is left
//     out; the first frame's counts from the thread's start), L 1 when the frame counts as loaded
//     (as for T above), else 0.
// With none set it does nothing else.
void NoteFramePresented();

}  // namespace sdlp
