// Test fixture for the game over the recording platform: fresh GameState and recorder, a temporary
// working directory holding a "data.bin", and helpers to run start-up and single frames.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_state.h"
#include "recording_platform.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs start-up (expects success) and forgets the calls it made.
  void StartUp();
  // Runs one frame; returns RunFrame's result.
  int Frame();
  // Runs n frames, expecting each to go on.
  void Frames(int n);
  // Runs frames until the fade is idle (at most `limit`).
  void FramesUntilFadeIdle(int limit = 200);
  // Start-up, then frames until the title accepts input.
  void StartUpToIdleTitle();

  // The recorded calls of one operation since the last ClearCalls.
  static std::vector<rec::Call> Named(const char* op) { return rec::CallsNamed(op); }
  // Alpha values of the fade overlay boxes drawn since the last ClearCalls.
  static std::vector<int> FadeOverlayAlphas();

  std::string workDir;
  std::string previousDir;
};

// Texts as UTF-8 for readable failure messages.
std::string U8(const std::u16string& text);
