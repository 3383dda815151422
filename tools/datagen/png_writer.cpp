// PNG encoding through libpng's write side, into memory, with settings fixed for repeatable bytes.
#include "png_writer.h"

#include <png.h>

#include <csetjmp>

namespace datagen {

namespace {

// Converts a picture to 8-bit RGBA rows and has libpng compress them into a growing vector instead
// of a file. One WriteTarget is handed to libpng both as its error pointer and as its I/O pointer,
// so the callbacks reach the output and the message without globals. An error jumps back into
// EncodePng, which frees libpng's structs and returns an empty vector.
struct WriteTarget {
  std::vector<std::uint8_t>* out;
  std::string message;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  target->out->insert(target->out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* target = static_cast<WriteTarget*>(png_get_error_ptr(png));
  target->message = message ? message : "libpng error";
  // libpng requires that an error handler never returns. The text is stored before the jump
  // because EncodePng reads it afterwards.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& img, std::string* error, int level) {
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> pixels = ToRgba8(img);
  std::vector<png_const_bytep> rows(static_cast<size_t>(img.height));
  // The rows point into `pixels`, four bytes per pixel, so that buffer must stay alive and
  // unresized until the image is written.
  for (int y = 0; y < img.height; ++y) rows[static_cast<size_t>(y)] = &pixels[static_cast<size_t>(y) * img.width * 4];

  WriteTarget target{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, OnError, OnWarning);
  if (!png) {
    if (error) *error = "png_create_write_struct failed";
    return {};
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first and nonzero when OnError jumps here. The vectors and target are built
  // above it, so the jump skips no destructor in this function.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (error) *error = target.message.empty() ? "png_create_info_struct failed" : target.message;
    return {};
  }
  png_set_write_fn(png, &target, WriteBytes, FlushNothing);
  png_set_compression_level(png, level);
  png_set_compression_mem_level(png, 8);
  png_set_compression_strategy(png, 0);
  png_set_compression_window_bits(png, 15);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace datagen
