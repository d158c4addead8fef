// The analysis window: its layout and printing its text. Its procedure,
// ALYZWNDPROC, is one of the library's exports (plugin/window/entry_points.h).
#pragma once

#include "platform/types.h"
#include "plugin/report/text_buffer.h"

// Sizes the text control to the client area above the button row and puts
// the button at the row's left.
void LayoutAnalysisWindow(HWND window);
// Has the host print the text control's contents under the window's title.
void PrintAnalysisText(HWND window);
// Hands a composed report to the window's text control. A report longer than
// the control holds is cut just below that and closed with a line end.
void ShowReport(HWND window, TextHandle* text);
