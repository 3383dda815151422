// Every platform operation the game calls, grouped by concern; implemented by platform/sdl (the real
// game) and platform/testing (the recording platform the game tests run against).
#pragma once

#include <cstdint>
#include <cstdio>

// ---- Entry point --------------------------------------------------------------------------------
// The platform owns the process entry point; it calls GameMain once and returns its result as the
// process exit code. The game uses none of the arguments.
int GameMain(void* instance, void* previousInstance, char* commandLine, int showMode);

// ---- Window and system --------------------------------------------------------------------------
// Opaque window handle: owner of message boxes. nullptr before the window exists.
struct PlatformWindow;
typedef PlatformWindow* WindowHandle;

// Start-up calls these before StartupPlatform; they take effect when the platform starts.
int ConfigureDisplay(int width, int height, int colourBits, int refreshRate);
int ApplyWindowCaption(const char16_t* caption);
int SetWindowedFlag(int windowed);
int SetWindowIconNumber(int iconNumber);  // the program's own embedded icon; 101 is the only one
int AllowWindowResize();                   // picture stays 800 x 600, scaled and letterboxed

// Start-up, inside the lock: window, drawing, sound, input, archive layer, random numbers.
// 0 on success, -1 on failure.
int StartupPlatform();
// Shut-down and the fatal error paths: ends drawing, sound, input and the window.
int ShutdownPlatform();
// Once per frame and once per loading-screen pass, inside the lock: handles pending window events.
// 0 to go on, -1 once the window was closed or the program asked to end. While the window is not
// active it waits until it is (or is closed).
int PumpWindowMessages();
// The process-wide lock shared with the platform's worker threads.
void EnterPlatformLock();
void LeavePlatformLock();
// The main window, as owner for message boxes.
WindowHandle QueryTopWindow();

// ---- Drawing ------------------------------------------------------------------------------------
// Handles are ints; -1 means failure. Colours are what PackRgb returns.
// Start-up: loads a PNG from the archive ("data\graphics\x.png"); queued when async loading is on.
int LoadImageToHandle(const char* path, int notDivided);
// A picture handle that shows a rectangle of another picture, sharing its pixels; waits for that
// picture's load first.
int MakeSubImage(int x, int y, int width, int height, int image);
// Whole picture at (x, y); transparent = 1 uses the picture's own alpha.
int BlitImage(int x, int y, int image, int transparent);
// A sub-rectangle of a picture, with its alpha, at an integer or float position.
int BlitImagePart(int x, int y, int srcX, int srcY, int width, int height, int image);
int BlitImagePartAtFloat(float x, float y, int srcX, int srcY, int width, int height, int image);
// Whole picture centred on (x, y), scaled and turned by angle radians, with its alpha.
int BlitImageRotated(int x, int y, double scale, double angle, int image);
int BlitImageRotatedAtFloat(float x, float y, double scale, double angle, int image);
// Boxes by corner pairs, right and bottom edges exclusive; the outline is the one-pixel border
// along the inside of the same area.
int FillBox(int x1, int y1, int x2, int y2, unsigned colour);
int OutlineBox(int x1, int y1, int x2, int y2, unsigned colour);
unsigned PackRgb(int red, int green, int blue);
// Blend mode for all later drawing: none, alpha at param/255, additive at param/255.
enum { kBlendNone = 0, kBlendAlpha = 1, kBlendAdd = 2 };
int SelectBlend(int mode, int param);
enum { kBackBuffer = -2 };
int SelectRenderTarget(int target);
// Frame loop: clears the back buffer to black; shows the finished frame and paces to 60 Hz.
int WipeBackBuffer();
int PresentFrame();

// ---- Text ---------------------------------------------------------------------------------------
// Texts are UTF-16. Formatted texts take a printf-style UTF-16 pattern: %d with flags and width,
// %s with a const char16_t* argument, %.0f with a double, %% and literal characters.
// Start-up: a gothic face ("ＭＳ ゴシック", thickness 9), anti-aliased, with an edge of edgeSize pixels
// (-1: one pixel). Size is the character height in pixels.
int MakeGothicFont(int size, int edgeSize);
int TextLength(const char16_t* text);
int MeasureText(const char16_t* text, int length, int font);
int MeasureFormattedText(int font, const char16_t* pattern, ...);
int PrintText(int x, int y, const char16_t* text, unsigned colour, int font);
int PrintFormattedText(int x, int y, unsigned colour, int font, const char16_t* pattern, ...);

// ---- Sound --------------------------------------------------------------------------------------
// Start-up: decodes an MP3 from the archive; buffers = how often it can play over itself.
int LoadSoundToHandle(const char* path, int buffers);
enum { kPlayBackground = 1, kPlayLoop = 3 };
// Screens and the frame loop: plays once (kPlayBackground) or looped (kPlayLoop); fromStart = 1.
int StartSound(int sound, int playType, int fromStart);
int HaltSound(int sound);  // stops every buffer of the sound
// Volume 0..255, heard at 5000 * log10(volume / 255) hundredths of a decibel (at least -10000).
int SetSoundLevel(int volume, int sound);

// ---- Input --------------------------------------------------------------------------------------
// Keyboard scan codes the game reads.
enum { kScanEscape = 0x01, kScanZ = 0x2C, kScanX = 0x2D };
int IsKeyDown(int scanCode);  // 1 down, 0 up, -1 keyboard unavailable
// Pointer in picture pixels; outside the picture the values are negative or >= 800 / 600.
int ReadPointerPosition(int* x, int* y);
enum { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };
int ReadPointerButtons();
int ShowSystemCursor(int show);

// ---- Loading, handles and the archive -----------------------------------------------------------
int SetAsyncLoading(int on);
int PendingLoadCount();
int HandleLoadState(int handle);  // 1 loading, 0 done, -1 not a valid handle (or the load failed)
int ReleaseHandle(int handle);
enum { kHandleKindImage = 1, kHandleKindShadowMap = 18 };
typedef int (*HandleKeepFilter)(int handle);  // non-zero: keep the handle
int KeepPlatformImages(int handle);            // keeps the pictures the platform holds for itself
int ReleaseHandlesOfKind(int kind, HandleKeepFilter keep);
int ReleaseAllSounds();
int ResetAllFonts(int reserved);
// Paths "data\..." are served from "data.<extension>" in the working directory.
int SetPackExtension(const char* extension);
// The archive key, converted to code page 932 (at most 63 bytes kept).
int SetPackKey(const char16_t* key);

// ---- Random numbers and the clock ---------------------------------------------------------------
int RandomUpTo(int n);  // uniform 0..n inclusive; seeded by the platform at start-up

struct LocalClock {
  std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
void ReadLocalClock(LocalClock* clock);

// ---- Message boxes ------------------------------------------------------------------------------
enum : unsigned { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };
enum { IDOK = 1, IDYES = 6, IDNO = 7 };
// Modal; returns the answer. Where no box can be shown it returns at once with the answer that
// changes nothing (IDNO for Yes/No, IDOK otherwise).
int MessageBoxW(WindowHandle owner, const char16_t* text, const char16_t* caption, unsigned flags);

// ---- Files --------------------------------------------------------------------------------------
// "data.bin" and "save.dat" are opened only as regular files and without ever waiting: a folder,
// a FIFO or a device in their place (also through a link) is refused, never read or written.
#ifndef _WIN32
// The Windows runtime's checked open: 0 on success, an errno value otherwise. Start-up's archive
// check and the save's load call it. A name that is no regular file gives EISDIR (a folder) or
// EINVAL (anything else).
int fopen_s(FILE** file, const char* name, const char* mode);
#endif
// The save, after a checked fflush and before the commit: forces the file's bytes onto the disk.
// 0 on success or where the system cannot sync such a file; -1 when the sync failed.
int SyncFileToDisk(FILE* file);
// The save writes a whole new file through these three, so that a failure at any point leaves the
// old one whole.
// Opens, for writing from its start, a new file that will take the place of `name`: through
// symbolic links, of the file they finally name (a dangling link's target is created). Its name
// is this process's own, so two copies of the game never write one file; leftovers of killed
// copies are removed. Where the folder takes no new file but `name` may be written, `name` itself
// is rewritten in place (a failure part-way can then leave it cut). 0 with *file set, else an errno
// value and nothing made: also for a `name` that the player may not write or that is no regular file.
int OpenReplacement(FILE** file, const char* name);
// The save, after the checked writes, fflush and SyncFileToDisk: closes `file` (whatever it
// answers) and puts it in the place of the name, keeping the old file's permission bits. 0 on
// success; -1 on failure, with nothing left behind and the old file whole (unless it was being
// rewritten in place).
int CommitReplacement(FILE* file);
// The save's error path, instead of fclose, for a failure before the commit: closes `file` and
// removes what OpenReplacement made. The named file itself is never removed.
void AbandonReplacement(FILE* file);
