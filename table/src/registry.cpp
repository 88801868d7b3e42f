// The work areas and the engine's settings: the state every layer of the engine reads, below
// both the file layer and the commands.
#include <array>
#include <memory>

#include "dbf_engine.h"
#include "table_internal.h"

namespace kf::dbf {
namespace {

struct Engine {
    std::array<std::unique_ptr<WorkArea>, kMaxWorkAreas + 1> areas;  // [0] unused
    int selected = 1;
    Settings settings;
};

Engine& E() {
    static Engine engine;
    return engine;
}

}  // namespace

Settings& Config() {
    return E().settings;
}

WorkArea* Area(int n) {
    if (n < 1 || n > kMaxWorkAreas) return nullptr;
    return E().areas[static_cast<std::size_t>(n)].get();
}

int Selected() {
    return E().selected;
}

void Select(int n) {
    if (n >= 1 && n <= kMaxWorkAreas) E().selected = n;
}

WorkArea* Current() {
    return Area(E().selected);
}

WorkArea* detail::AreaOfTable(FileId file) {
    for (int a = 1; a <= kMaxWorkAreas; ++a) {
        WorkArea* w = Area(a);
        if (w && w->file == file) return w;
    }
    return nullptr;
}

void detail::Install(int n, std::unique_ptr<WorkArea> area) {
    if (n >= 1 && n <= kMaxWorkAreas) E().areas[static_cast<std::size_t>(n)] = std::move(area);
}

}  // namespace kf::dbf
