#include "kf/account_table.h"

#include <unistd.h>

#include <QPainter>
#include <algorithm>

#include "kf/account_fields.h"
#include "kf/dates.h"
#include "kf/due_rule.h"
#include "kf/message_box.h"
#include "kf/plain_text.h"
#include "kf/tz_grid.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr std::string_view kScriptExtension = ".sub";

// A name in the program folder: no folder part, nothing that ends the name early.
bool IsPlainFileName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

}  // namespace

void SafeGo(TTzODbf& table, std::int32_t n) {
    if (n <= 0 || n > table.RecCount())
        table.GoTop();
    else
        table.Go(n);
}

std::string ScriptFileOf(const std::string& service) {
    return FromWindows1252(service).toStdString().append(kScriptExtension);
}

std::optional<std::string> ServiceOfScript(const std::string& file) {
    const std::size_t stem = file.size() - std::min(file.size(), kScriptExtension.size());
    std::string service;
    try {
        service = ToWindows1252(QString::fromStdString(file.substr(0, stem)));
    } catch (const ECharacterNotInCodePage&) {
        return std::nullopt;
    }
    // Cut to fit, the service would no longer lead to its script.
    if (service.size() > kServiceWidth) return std::nullopt;
    return service;
}

bool ValidScript(TTzODbf& table, std::string& file) {
    file = ScriptFileOf(TrimControl(table.GetCField("service")));
    // A service that names a path has no script: a file planted there must not get the account.
    if (IsPlainFileName(file) && access(file.c_str(), F_OK) == 0) return true;
    MessageBox("\"" + file + "\" submission script does not exist!", MsgIcon::Error);
    return false;
}

void DrawDueCell(TTzGrid& grid, QPainter& canvas, const QRect& rect, const TColumn& field) {
    TTzODbf& table = *grid.DataSource();
    if (!IsDue(table.GetCField("days"), table.GetDField("date"), DateLib::Today())) return;
    canvas.fillRect(rect, QColor(255, 255, 0));
    canvas.setPen(Qt::black);
    canvas.setClipRect(rect);
    canvas.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                    grid.DisplayText(field));
}

}  // namespace kf
