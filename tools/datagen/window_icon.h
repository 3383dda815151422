// The window icon's PNG file bytes, compiled into the program by the build (zk_window_icon).
#pragma once

extern const unsigned char kWindowIconPng[];
extern const unsigned int kWindowIconPngSize;
