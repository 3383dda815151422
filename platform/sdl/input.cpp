// Keyboard and mouse: keys by keyboard scan code, the pointer in picture pixels through the
// letterbox (also outside the window), the button mask and the system cursor.
#include "platform.h"
#include "sdl_core.h"

namespace sdlp {
namespace {

bool g_inputStarted = false;
bool g_realPointer = false;  // the video driver knows where the pointer is outside the window
int g_cursorShown = -1;  // what SDL was last told, -1 unknown
// Pressed since the last pump: a quick click (a touchpad tap) or key tap shorter than a frame
// would otherwise never be seen by the once-per-frame reads.
int g_tappedButtons = 0;
bool g_tappedKeys[SDL_NUM_SCANCODES] = {};

// Scan codes 0x00..0x58 of the main block (set 1), in order.
const SDL_Scancode kMainBlock[0x59] = {
    SDL_SCANCODE_UNKNOWN,      SDL_SCANCODE_ESCAPE,    SDL_SCANCODE_1,          SDL_SCANCODE_2,
    SDL_SCANCODE_3,            SDL_SCANCODE_4,         SDL_SCANCODE_5,          SDL_SCANCODE_6,
    SDL_SCANCODE_7,            SDL_SCANCODE_8,         SDL_SCANCODE_9,          SDL_SCANCODE_0,
    SDL_SCANCODE_MINUS,        SDL_SCANCODE_EQUALS,    SDL_SCANCODE_BACKSPACE,  SDL_SCANCODE_TAB,
    SDL_SCANCODE_Q,            SDL_SCANCODE_W,         SDL_SCANCODE_E,          SDL_SCANCODE_R,
    SDL_SCANCODE_T,            SDL_SCANCODE_Y,         SDL_SCANCODE_U,          SDL_SCANCODE_I,
    SDL_SCANCODE_O,            SDL_SCANCODE_P,         SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
    SDL_SCANCODE_RETURN,       SDL_SCANCODE_LCTRL,     SDL_SCANCODE_A,          SDL_SCANCODE_S,
    SDL_SCANCODE_D,            SDL_SCANCODE_F,         SDL_SCANCODE_G,          SDL_SCANCODE_H,
    SDL_SCANCODE_J,            SDL_SCANCODE_K,         SDL_SCANCODE_L,          SDL_SCANCODE_SEMICOLON,
    SDL_SCANCODE_APOSTROPHE,   SDL_SCANCODE_GRAVE,     SDL_SCANCODE_LSHIFT,     SDL_SCANCODE_BACKSLASH,
    SDL_SCANCODE_Z,            SDL_SCANCODE_X,         SDL_SCANCODE_C,          SDL_SCANCODE_V,
    SDL_SCANCODE_B,            SDL_SCANCODE_N,         SDL_SCANCODE_M,          SDL_SCANCODE_COMMA,
    SDL_SCANCODE_PERIOD,       SDL_SCANCODE_SLASH,     SDL_SCANCODE_RSHIFT,     SDL_SCANCODE_KP_MULTIPLY,
    SDL_SCANCODE_LALT,         SDL_SCANCODE_SPACE,     SDL_SCANCODE_CAPSLOCK,   SDL_SCANCODE_F1,
    SDL_SCANCODE_F2,           SDL_SCANCODE_F3,        SDL_SCANCODE_F4,         SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,           SDL_SCANCODE_F7,        SDL_SCANCODE_F8,         SDL_SCANCODE_F9,
    SDL_SCANCODE_F10,          SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_KP_7,
    SDL_SCANCODE_KP_8,         SDL_SCANCODE_KP_9,      SDL_SCANCODE_KP_MINUS,   SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5,         SDL_SCANCODE_KP_6,      SDL_SCANCODE_KP_PLUS,    SDL_SCANCODE_KP_1,
    SDL_SCANCODE_KP_2,         SDL_SCANCODE_KP_3,      SDL_SCANCODE_KP_0,       SDL_SCANCODE_KP_PERIOD,
    SDL_SCANCODE_UNKNOWN,      SDL_SCANCODE_UNKNOWN,   SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_F11,
    SDL_SCANCODE_F12,
};

struct ExtendedKey {
  int code;
  SDL_Scancode scancode;
};

// Keys with the 0xE0 prefix, written as 0x80 | code.
const ExtendedKey kExtended[] = {
    {0x9C, SDL_SCANCODE_KP_ENTER}, {0x9D, SDL_SCANCODE_RCTRL},  {0xB5, SDL_SCANCODE_KP_DIVIDE},
    {0xB7, SDL_SCANCODE_PRINTSCREEN}, {0xB8, SDL_SCANCODE_RALT}, {0xC5, SDL_SCANCODE_PAUSE},
    {0xC7, SDL_SCANCODE_HOME},     {0xC8, SDL_SCANCODE_UP},     {0xC9, SDL_SCANCODE_PAGEUP},
    {0xCB, SDL_SCANCODE_LEFT},     {0xCD, SDL_SCANCODE_RIGHT},  {0xCF, SDL_SCANCODE_END},
    {0xD0, SDL_SCANCODE_DOWN},     {0xD1, SDL_SCANCODE_PAGEDOWN}, {0xD2, SDL_SCANCODE_INSERT},
    {0xD3, SDL_SCANCODE_DELETE},   {0xDB, SDL_SCANCODE_LGUI},   {0xDC, SDL_SCANCODE_RGUI},
    {0xDD, SDL_SCANCODE_APPLICATION},
};

}  // namespace

SDL_Scancode ScancodeFromKeyCode(int scanCode) {
  if (scanCode >= 0 && scanCode < static_cast<int>(sizeof kMainBlock / sizeof kMainBlock[0]))
    return kMainBlock[scanCode];
  for (const ExtendedKey& key : kExtended) {
    if (key.code == scanCode) return key.scancode;
  }
  return SDL_SCANCODE_UNKNOWN;
}

void StartInput() {
  g_inputStarted = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  g_realPointer = !(driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0));
  g_cursorShown = -1;
  SDL_StopTextInput();  // keys only; no input method windows
}

void StopInput() {
  g_inputStarted = false;
  g_cursorShown = -1;
  BeginInputFrame();
}

void BeginInputFrame() {
  g_tappedButtons = 0;
  for (bool& key : g_tappedKeys) key = false;
}

void NoteInputEvent(const SDL_Event& event) {
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    if (event.button.button == SDL_BUTTON_LEFT) g_tappedButtons |= kMouseLeft;
    if (event.button.button == SDL_BUTTON_RIGHT) g_tappedButtons |= kMouseRight;
    if (event.button.button == SDL_BUTTON_MIDDLE) g_tappedButtons |= kMouseMiddle;
  } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
    SDL_Scancode scancode = event.key.keysym.scancode;
    if (scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES) g_tappedKeys[scancode] = true;
  }
}

}  // namespace sdlp

int IsKeyDown(int scanCode) {
  if (!sdlp::g_inputStarted) return -1;
  SDL_Scancode scancode = sdlp::ScancodeFromKeyCode(scanCode);
  if (scancode == SDL_SCANCODE_UNKNOWN) return 0;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  if (!keys) return -1;
  return (scancode < count && keys[scancode]) || sdlp::g_tappedKeys[scancode] ? 1 : 0;
}

int ReadPointerPosition(int* x, int* y) {
  int windowX = 0, windowY = 0, winW = 0, winH = 0;
  SDL_Window* window = sdlp::MainWindow();
  if (!window) {
    if (x) *x = -1;
    if (y) *y = -1;
    return -1;
  }
  SDL_GetWindowSize(window, &winW, &winH);
  if (SDL_GetMouseFocus() == window || !sdlp::g_realPointer) {
    SDL_GetMouseState(&windowX, &windowY);
  } else {
    // Outside the window SDL keeps the last position inside it; ask for the real one.
    int globalX = 0, globalY = 0, left = 0, top = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    sdlp::NoteDisplayTalked();  // a round trip: the next frame looks at what came meanwhile in full
    SDL_GetWindowPosition(window, &left, &top);
    windowX = globalX - left;
    windowY = globalY - top;
  }
  int pictureX, pictureY;
  sdlp::MapWindowToPicture(windowX, windowY, winW, winH, sdlp::PictureWidth(), sdlp::PictureHeight(), &pictureX,
                           &pictureY);
  if (x) *x = pictureX;
  if (y) *y = pictureY;
  return 0;
}

int ReadPointerButtons() {
  if (!sdlp::MainWindow()) return 0;
  Uint32 state = SDL_GetMouseState(nullptr, nullptr);
  int mask = sdlp::g_tappedButtons;
  if (state & SDL_BUTTON_LMASK) mask |= kMouseLeft;
  if (state & SDL_BUTTON_RMASK) mask |= kMouseRight;
  if (state & SDL_BUTTON_MMASK) mask |= kMouseMiddle;
  return mask;
}

int ShowSystemCursor(int show) {
  int wanted = show ? 1 : 0;
  if (!sdlp::MainWindow()) return -1;
  // Called every frame: tell SDL only of changes, each of which costs a round trip to the display.
  if (wanted != sdlp::g_cursorShown) {
    SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
    sdlp::g_cursorShown = wanted;
    sdlp::NoteDisplayTalked();
  }
  return 0;
}
