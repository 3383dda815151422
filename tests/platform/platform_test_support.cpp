// Helpers for the SDL platform tests (see platform_test_support.h).
#include "platform_test_support.h"

#include "font_lookup.h"
#include "frame_present.h"
#include "platform.h"
#include "sdl_core.h"
#include "text_format.h"

#include <SDL_ttf.h>
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

// Mesa (loaded by SDL's offscreen driver through EGL) keeps a few allocations for the life of the
// process and is unloaded at SDL_Quit, which leaves LeakSanitizer with stacks it cannot name.
// Keeping the driver libraries loaded names them, and the suppressions below then drop exactly
// those: leaks in the graphics driver, not in this program.
namespace {
struct KeepGraphicsDriversLoaded {
  // The global below runs this during static initialisation, before any test starts SDL. The
  // handles are dropped on purpose: RTLD_NODELETE keeps a library mapped even after its last
  // dlclose. A library this machine lacks only makes dlopen return null, which is ignored.
  KeepGraphicsDriversLoaded() {
    for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0", "libGL.so.1", "libGLX_mesa.so.0", "libglapi.so.0",
                             "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(name, RTLD_LAZY | RTLD_NODELETE);
  }
} g_keepGraphicsDriversLoaded;
}  // namespace

// LeakSanitizer's runtime looks this function up by its exact unmangled name, hence extern "C";
// nothing in the program calls it. Each line drops the leaks whose stack has a frame matching that
// text.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libglapi.so\n";
}

namespace zktest {

// Lives in the namespace of Rgb so that argument-dependent lookup finds it, both in Near's message
// and when GoogleTest prints a value.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected << " +-" << tolerance;
}

Rgb PixelAt(int x, int y) {
  sdlp::DrawPendingFrame();
  SDL_Renderer* renderer = sdlp::Renderer();
  Uint32 pixel = 0;
  SDL_Rect rect{x, y, 1, 1};
  // The pitch of 4 is the bytes of one ARGB8888 pixel. A missing renderer or a failed read gives
  // -1 in each channel, which no real pixel can hold.
  if (!renderer || SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
    return Rgb{-1, -1, -1};
  // The top byte is dropped: 0xFF123456 gives (18, 52, 86).
  return Rgb{static_cast<int>((pixel >> 16) & 255), static_cast<int>((pixel >> 8) & 255),
             static_cast<int>(pixel & 255)};
}

// The result has width * height entries even when the read fails, so callers may index it without
// a check; the failure is recorded but does not stop the test.
std::vector<std::uint32_t> ReadPixels(int x, int y, int width, int height) {
  sdlp::DrawPendingFrame();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SDL_Rect area{x, y, width, height};
  if (SDL_RenderReadPixels(sdlp::Renderer(), &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
    ADD_FAILURE() << SDL_GetError();
  return pixels;
}

::testing::AssertionResult ShowsWholeRedraw() {
  std::vector<std::uint32_t> whole(800 * 600);
  if (!sdlp::DrawPresentedFrameWhole(whole.data()))
    return ::testing::AssertionFailure() << "the presented frame cannot be drawn whole";
  std::vector<std::uint32_t> shown = ReadPixels(0, 0, 800, 600);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Only the colour is compared, since the top bytes may differ. The index turns back into a
    // position by the row length: 1605 is x 5, y 2.
    if ((whole[i] & 0xFFFFFFu) != (shown[i] & 0xFFFFFFu))
      return ::testing::AssertionFailure() << "differs from the whole redraw at " << i % 800 << "," << i / 800;
  }
  return ::testing::AssertionSuccess();
}

std::string EnterScratchFolder() {
  const char* root = std::getenv("ZK_TEST_SCRATCH");
  // A variable set to an empty string counts as unset.
  std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path() / "zk_platform_tests";
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
  // Parameterised tests have slashes in their suite and test names, which would otherwise become
  // nested folders.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // The process id keeps apart test processes that run the same test at once. Within one process,
  // a second call in the same test yields the same folder, emptied.
  std::filesystem::path folder = base / (name + "." + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Needed on repeated calls too: remove_all has then deleted the very folder the process was in.
  std::filesystem::current_path(folder);
  return folder.string();
}

// A failed ASSERT returns from this function only, so the caller goes on after a file that could
// not be opened.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path path(name);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  // An empty vector may have a null data pointer; the open alone has already made the empty file.
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  std::fclose(file);
}

namespace {
// libpng hands over the encoded stream piece by piece; the io pointer is the output vector that
// EncodePng registers.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed instead of null because libpng would then use its default flush, which treats the io
// pointer as a FILE.
void NoFlush(png_structp) {}
}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int colourType, int bitDepth,
                                    const std::vector<std::uint8_t>& rows, const std::vector<std::uint8_t>& palette,
                                    const std::vector<std::uint8_t>& transparency) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this must come before the calls that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  // An incomplete last triple is ignored: 7 bytes give 2 colours.
  for (std::size_t i = 0; i + 2 < palette.size(); i += 3) colours.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
  if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (!transparency.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(transparency.data()), static_cast<int>(transparency.size()), nullptr);
  png_write_info(png, info);
  // Taken from the data, so it suits packed samples as well: 8 bytes for 4 rows of 10 one-bit
  // pixels give 2 bytes a row. The height must not be 0, and rows must divide evenly by it.
  std::size_t stride = rows.size() / static_cast<std::size_t>(height);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rows.data() + stride * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> RgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  return EncodePng(width, height, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

std::vector<std::uint8_t> SolidPng(int width, int height, Rgb colour, int alpha) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < width * height; ++i) {
    rgba.push_back(static_cast<std::uint8_t>(colour.r));
    rgba.push_back(static_cast<std::uint8_t>(colour.g));
    rgba.push_back(static_cast<std::uint8_t>(colour.b));
    rgba.push_back(static_cast<std::uint8_t>(alpha));
  }
  return RgbaPng(width, height, rgba);
}

void PlatformTest::SetUp() {
  EnterScratchFolder();
  // Set before the platform starts, because SDL reads the hint when it creates a renderer.
  if (!renderDriver_.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver_.c_str());
  ConfigureDisplay(800, 600, 32, 60);
  ASSERT_EQ(StartupPlatform(), 0) << SDL_GetError();
  started_ = true;
  SetPackExtension(nullptr);  // plain files from the scratch folder unless a test sets an archive
  SetAsyncLoading(0);
  SelectBlend(kBlendNone, 0);
  SelectRenderTarget(kBackBuffer);
  WipeBackBuffer();
}

// GoogleTest calls this even after a fatal failure in SetUp, so started_ guards the shutdown. The
// hint is process-wide and would otherwise carry over to the next test.
void PlatformTest::TearDown() {
  if (started_) ShutdownPlatform();
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

int PlatformTest::LoadPicture(const std::string& name, const std::vector<std::uint8_t>& png) {
  WriteFile(name, png);
  int handle = LoadImageToHandle(name.c_str(), 1);
  EXPECT_NE(handle, -1) << name;
  return handle;
}

bool FaceIsIpaGothic() {
  sdlp::FaceFile face = sdlp::GothicFace();
  if (face.path.empty()) return false;
  // True only if this call initialised SDL_ttf itself, so that a platform already using it is not
  // shut down below.
  bool started = TTF_WasInit() == 0 && TTF_Init() == 0;
  TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), 12, face.index);
  // Copied before the font is closed, since the name belongs to the font.
  std::string family = font && TTF_FontFaceFamilyName(font) ? TTF_FontFaceFamilyName(font) : "";
  if (font) TTF_CloseFont(font);
  if (started) TTF_Quit();
  return family == "IPAGothic";
}

// The caller owns the font and closes it with TTF_CloseFont.
TTF_Font* OpenGameFace(int size, int outline) {
  const sdlp::FaceFile face = sdlp::GothicFace();
  if (face.path.empty()) return nullptr;
  TTF_Font* font = TTF_OpenFontIndex(face.path.c_str(), size, face.index);
  if (!font) return nullptr;
  TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  TTF_SetFontOutline(font, outline);
  return font;
}

sdlp::Coverage WholeCoverage(TTF_Font* font, const std::u16string& text) {
  // SDL_ttf takes UTF-8, hence the conversion. The surface is owned here and freed once its
  // coverage has been taken.
  SDL_Surface* surface = sdlp::RenderBlended(font, Utf16ToUtf8(text));
  if (!surface) return sdlp::Coverage{};
  sdlp::Coverage coverage = sdlp::CoverageOf(*surface);
  SDL_FreeSurface(surface);
  return coverage;
}

}  // namespace zktest
