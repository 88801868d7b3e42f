#pragma once

#include <cstdint>
#include <string>

class QPainter;
class QRect;

namespace kf {

class TTzGrid;
class TTzODbf;
struct TColumn;

// What both windows do with the account table of the data module.

// Record n, or the first record when n is outside 1..RecCount (SafeGo).
void SafeGo(TTzODbf& table, std::int32_t n);

// Whether the current account's script exists in the program folder; its file name goes to
// `file`. A missing script is said in a message box (validscript).
bool ValidScript(TTzODbf& table, std::string& file);

// The due highlight, the grids' cell-drawing hook: the cell of an account due for a visit
// is painted yellow with its text in black (TzGrid1DrawDataCell).
void DrawDueCell(TTzGrid& grid, QPainter& canvas, const QRect& rect, const TColumn& field);

}  // namespace kf
