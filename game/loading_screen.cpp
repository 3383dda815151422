// The loading screen: progress bar, walking mascot, sign and percentage, one pass per frame.
#include "game_state.h"
#include "platform.h"
#include "startup.h"

// Any queued load whose state reads -1 ends the program; pictures are checked first.
void CheckQueuedLoads() {
  const std::int32_t images[] = {g.partsImage, g.frameImage, g.checkImage, g.titleImage, g.cursorImage, g.rouletteFrameImage};
  const std::int32_t sounds[] = {g.titleMusic, g.playMusic, g.hoverSound, g.clickSound, g.getSound};
  for (std::int32_t image : images)
    if (HandleLoadState(image) == -1) FatalLoadError(2);
  for (std::int32_t sound : sounds)
    if (HandleLoadState(sound) == -1) FatalLoadError(1);
}

void ShowLoadingScreen(int mascotImage, int waitImage) {
  const char16_t kPattern[] = u"読み込み中... %.0f％";
  // Taken once, before the loop, as the fixed denominator of the progress. If it is 0 the loop
  // body never runs, so the division below cannot divide by zero.
  int loadTotal = PendingLoadCount();
  float progressShown = 0.0f;
  float progressTarget = 0.0f;
  int mascotFrame = 0;
  int mascotTick = 0;
  while (PendingLoadCount() != 0) {
    EnterPlatformLock();
    int ended = PumpWindowMessages();
    LeavePlatformLock();
    if (ended != 0) return;
    WipeBackBuffer();
    CheckQueuedLoads();

    // Each pass closes a fifth of the gap to the target set in the previous pass: from 0 toward
    // 400 the bar goes to 80, then 144. The percentage text is not eased, so it can run ahead of
    // the bar.
    progressShown = progressShown + (progressTarget - progressShown) * 0.2f;
    int x = static_cast<int>(progressShown);

    // Cut anew each pass and released after drawing, so handles do not pile up.
    int sprite = MakeSubImage(40 * mascotFrame, 0, 40, 80, mascotImage);
    BlitImageRotated(x, 528, 1.0, 0.0, sprite);
    ReleaseHandle(sprite);
    int sign = MakeSubImage(0, 0, 200, 120, waitImage);
    BlitImageRotated(x, 420, 1.0, 0.0, sign);
    ReleaseHandle(sign);

    int pending = PendingLoadCount();
    // The casts keep the fraction: 3 of 12 loads done gives 0.25, a target of 200 pixels and 25
    // percent.
    progressTarget = static_cast<float>(loadTotal - pending) / static_cast<float>(loadTotal) * 800.0f;
    double percent = static_cast<double>(progressTarget / 800.0f) * 100.0;
    g.textWidth = MeasureFormattedText(g.font24, kPattern, percent);
    FillBox(0, 568, x, 600, PackRgb(0, 255, 192));
    PrintFormattedText(400 - g.textWidth / 2, 570, PackRgb(255, 255, 255), g.font24, kPattern, percent);

    mascotTick = mascotTick + 1;
    // Each of the six pictures holds for three passes, so the walk repeats every 18.
    if (mascotTick == 3) {
      mascotTick = 0;
      mascotFrame = (mascotFrame + 1) % 6;
    }
    PresentFrame();
  }
}
