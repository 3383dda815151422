// The two button looks and the shadowed centred text that several screens share.
#pragma once

#include "platform.h"

inline unsigned ShadowColour() { return PackRgb(63, 63, 63); }
inline unsigned WhiteColour() { return PackRgb(255, 255, 255); }
inline unsigned HoverColour() { return PackRgb(255, 191, 63); }

// Bottom-button look (play screen and ranking screen), in the box (left, 528)-(right, 572).
void DrawBottomButtonFace(int left, int right);
void DrawBottomButtonHighlight(int left, int right);

// Dialog-button look (stage clear, dialogs, roulette): the additive highlight box.
void DrawDialogHighlight(int left, int top, int right, int bottom);
// A text centred on x = 400 over its grey shadow (alpha 192), measured afresh before each draw.
void DrawShadowedCentredText(const char16_t* text, int y, int font, int shadowOffset, unsigned colour);
// The pointer is on an active dialog-style button: the hover sound once, the highlight index and
// the hand. Returns whether the buttons make a click this frame.
bool PointAtDialogButton(int index);
