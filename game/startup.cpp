// The entry function: start-up, the frame loop, shut-down, and the fatal load error.
#include "startup.h"

#include <cstdio>
#include <cstdlib>

#include "board.h"
#include "frame_loop.h"
#include "game_state.h"
#include "platform.h"
#include "save_file.h"

namespace {

// Takes the game from process start to its title screen, then through the frame loop to shut-down.
// GameMain enters the loop only when StartUpGame returns 0; a start-up that returns -1 has shown
// its own message and skips ShutDownGame. The loop starts with the handles and opening state
// already stored in g. A failed image load leaves through FatalLoadError, which ends the process.
const char16_t kCaption[] = u"ザクリモ";
const char16_t kArchiveMissingText[] =
    u"data.bin ファイルが見つかりませんでした。\nゲームを動作させるにはdata.bin のファイルが必要です。\n"
    u"data.binのファイルが存在していても\nダウンロードした圧縮ファイルを解凍していない可能性があります。";
const char16_t kPlatformFailedText[] = u"Direct3Dの初期化に失敗しました。";

bool ArchiveCanBeOpened() {
  FILE* file = nullptr;
  if (fopen_s(&file, "data.bin", "rb") != 0 || !file) return false;
  std::fclose(file);
  return true;
}

// The stored key holds each character less its 1-based position; undone once, in place.
void RestoreArchiveKey() {
  // At index 0 a stored 97 becomes 98, at index 1 it becomes 99. A second run would shift the key
  // again, so this must run exactly once, before SetPackKey.
  for (int i = 0; archiveKey[i] != 0; ++i) archiveKey[i] = static_cast<char16_t>(archiveKey[i] + (i + 1));
}

}  // namespace

int StartUpGame() {
  ConfigureDisplay(800, 600, 32, 60);
  ApplyWindowCaption(kCaption);
  SetWindowedFlag(1);
  SetWindowIconNumber(101);
  AllowWindowResize();

  if (!ArchiveCanBeOpened()) {
    MessageBoxW(QueryTopWindow(), kArchiveMissingText, kCaption, MB_ICONERROR);
    return -1;
  }
  // The lock is released before the result is tested, so the error box never opens while it is
  // held.
  EnterPlatformLock();
  int started = StartupPlatform();
  LeavePlatformLock();
  if (started == -1) {
    MessageBoxW(QueryTopWindow(), kPlatformFailedText, kCaption, MB_ICONERROR);
    return -1;
  }

  SetPackExtension("bin");
  RestoreArchiveKey();
  SetPackKey(archiveKey);

  g.font36 = MakeGothicFont(36, -1);
  g.font24 = MakeGothicFont(24, -1);
  g.font60 = MakeGothicFont(60, 3);
  SelectRenderTarget(kBackBuffer);

  // These two load before asynchronous loading is switched on, because the loading screen needs
  // them while the rest are queued; their handles can therefore be tested at once.
  int mascotImage = LoadImageToHandle("data\\graphics\\nukeran.png", 1);
  int waitImage = LoadImageToHandle("data\\graphics\\wait.png", 1);
  if (mascotImage == -1 || waitImage == -1) FatalLoadError(2);

  SetAsyncLoading(1);
  g.partsImage = LoadImageToHandle("data\\graphics\\parts.png", 1);
  g.frameImage = LoadImageToHandle("data\\graphics\\frame.png", 1);
  g.checkImage = LoadImageToHandle("data\\graphics\\check.png", 1);
  g.titleImage = LoadImageToHandle("data\\graphics\\title.png", 1);
  g.cursorImage = LoadImageToHandle("data\\graphics\\cursor.png", 1);
  g.rouletteFrameImage = LoadImageToHandle("data\\graphics\\rouletteframe.png", 1);
  g.titleMusic = LoadSoundToHandle("data\\bgm\\title.mp3", 1);
  g.playMusic = LoadSoundToHandle("data\\bgm\\gamemain.mp3", 1);
  g.hoverSound = LoadSoundToHandle("data\\se\\select1.mp3", 3);
  g.clickSound = LoadSoundToHandle("data\\se\\select2.mp3", 3);
  g.getSound = LoadSoundToHandle("data\\se\\get.mp3", 3);
  SetAsyncLoading(0);

  ShowLoadingScreen(mascotImage, waitImage);
  // The loading screen checks only while it shows frames: a load that failed before its first
  // pass or after its last would otherwise go unreported and leave the game drawing with a dead
  // handle.
  CheckQueuedLoads();

  // Cut only after the queued loads are checked, since the source image was itself queued.
  int markerImage = MakeSubImage(0, 240, 24, 38, g.rouletteFrameImage);

  g.stage = 0;
  g.score = 0;
  g.clearFlag = 0;
  g.overFlag = 0;
  g.rouletteV = 0.0f;
  g.scene = Title;
  g.mouseLatch = 0;
  // The fade starts at 255, and the title menu ignores input until it reaches FadeIdle.
  g.fade = FadeIn;
  g.fadeAlpha = 255;
  g.markerImage = markerImage;
  g.shuffles = 5;
  g.dialogFlag = 0;
  g.rouletteState = RouletteOff;
  g.rouletteY = -300.0f;
  g.shownScore = 0;
  g.hoverIndex = -1;

  GenerateStage(0);
  SaveDataIO(0);

  g.bgmVolume = 128;
  // Both levels match g.bgmVolume and are set before the title music starts.
  SetSoundLevel(128, g.titleMusic);
  SetSoundLevel(128, g.playMusic);
  StartSound(g.titleMusic, kPlayLoop, 1);
  ShowSystemCursor(0);
  return 0;
}

void ShutDownGame() {
  ReleaseHandlesOfKind(kHandleKindImage, KeepPlatformImages);
  ReleaseHandlesOfKind(kHandleKindShadowMap, nullptr);
  ReleaseAllSounds();
  ResetAllFonts(0);
  ShutdownPlatform();
}

// Kind 1 selects the sound text, any other value the texture text. It never returns, so callers
// need no error path after it.
void FatalLoadError(int kind) {
  const char16_t* text = kind == 1 ? u"サウンドの読み込みに失敗しました。" : u"テクスチャーの読み込みに失敗しました。";
  MessageBoxW(QueryTopWindow(), text, kCaption, MB_ICONERROR);
  ShutdownPlatform();
  std::exit(-1);
}

int GameMain(void*, void*, char*, int) {
  if (StartUpGame() != 0) return -1;
  RunFrameLoop();
  ShutDownGame();
  return 0;
}
