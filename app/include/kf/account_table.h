#pragma once

#include <cstdint>
#include <optional>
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

// The service field holds Windows-1252 and file names are UTF-8: a service's script file,
// and the service a script file stands for (none when the field cannot hold its name whole).
std::string ScriptFileOf(const std::string& service);
std::optional<std::string> ServiceOfScript(const std::string& file);

// Whether the current account's script exists in the program folder; its file name goes to
// `file`. A missing script is said in a message box (validscript).
bool ValidScript(TTzODbf& table, std::string& file);

// The due highlight, the grids' cell-drawing hook: the cell of an account due for a visit
// is painted yellow with its text in black (TzGrid1DrawDataCell).
void DrawDueCell(TTzGrid& grid, QPainter& canvas, const QRect& rect, const TColumn& field);

}  // namespace kf
