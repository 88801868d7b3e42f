#pragma once

class QWidget;

namespace kf {

// The windows' font: "MS Sans Serif", 8 point (11 pixels high).
void ApplyWindowFont(QWidget* window);
// A fixed-size dialog-style window with the given client size, centred on the screen.
void MakeFixedDialog(QWidget* window, int width, int height, bool helpButton);
void CentreOnScreen(QWidget* window);
// Paints the background picture over the whole client area of a window (FormPaint); the
// main window and the account editor share it.
void PaintBackground(QWidget* window);

}  // namespace kf
