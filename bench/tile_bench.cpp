// The tile's redraw (records read and sorted, cards laid out, the canvas
// painted, the window sized) against painting the same cards straight into an
// image, with 10, 100, 1,000 and 10,000 schedules. The tile shows the nearest
// cards that fit its screen, so from some number on the cards painted stay the
// same and only the records read grow. Prints the ratio per size beside its
// budget and how each cost grows with the number of schedules. The stores live
// in a temporary folder of the run's own, removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/log.h"
#include "common/program_dir.h"
#include "store/key_value_store.h"
#include "store/settings.h"
#include "store/task_record.h"
#include "tile/card_layout.h"
#include "tile/tasks.h"
#include "tile/tile.h"
#include "tile/tile_canvas.h"

namespace {

// The run's temporary folder: unique, so that runs side by side do not share
// their stores.
const std::filesystem::path& run_dir() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tessly-tile-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            std::perror("tile_bench: mkdtemp");
            std::exit(1);
        }
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

struct Board {
    std::filesystem::path dir;
    Logger logger = make_file_logger("");
    std::unique_ptr<KeyValueStore> db, settings;
    std::unique_ptr<Tile> tile;
    std::vector<TaskRecord> records;

    explicit Board(int n) {
        dir = run_dir() / std::to_string(n);
        std::filesystem::create_directories(dir);
        set_program_dir(dir.string());
        db = std::make_unique<KeyValueStore>((dir / "my_db.sqlite").string(), logger);
        settings = std::make_unique<KeyValueStore>((dir / "my_setting.sqlite").string(), logger);
        write_defaults(*settings);
        // As the program opens them: holding their rows.
        db->hold_rows();
        settings->hold_rows();
        const LocalTime now = make_local_time(2024, 3, 10, 10);
        for (int i = 0; i < n; ++i) {
            const Date date{2024 + i / 300, 1 + (i * 7) % 12, 1 + (i * 13) % 28};
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            TaskRecord r = make_record("日程 " + std::to_string(i), text, date, now);
            db->set(r.name, r.to_value());
            records.push_back(r);
        }
        sort_by_day_count(records);
        WindowOptions o;
        o.title = QStringLiteral("TesslyTile");
        o.position = QStringLiteral("custom");
        o.overrideredirect = 1;
        o.geometry = std::array<double, 4>{300, 84, 20, 20};
        tile =
            std::make_unique<Tile>("#000000", dir.string(), db.get(), settings.get(), logger, o, [now] { return now; });
        // The cards the tile shows: the nearest ones, as many as fit.
        tile->tasks->refresh_tasks();
        std::size_t shown = 0;
        for (const CanvasItem& item : tile->canvas->items())
            shown += item.kind == CanvasItem::Kind::Shape && !item.tag.empty();
        records.resize(shown);
        size = tile->size();
    }
    QSize size;
    ~Board() {
        tile.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Kept for the whole run (each size is set up once) and cleared before the exit.
std::map<int, std::unique_ptr<Board>>& boards() {
    static std::map<int, std::unique_ptr<Board>> all;
    return all;
}

Board& board(int n) {
    auto& b = boards()[n];
    if (!b) b = std::make_unique<Board>(n);
    return *b;
}

void BM_RefreshTasks(benchmark::State& state) {
    Board& b = board(static_cast<int>(state.range(0)));
    QImage image(b.size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        b.tile->tasks->refresh_tasks();
        // The paint the event loop does next, of the whole canvas (the
        // offscreen platform would clip a window paint to its small screen).
        b.tile->canvas->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A redraw after a schedule was saved again (its day count unchanged, its
// place in the store order the last): the order is read afresh from the
// stored bytes. No budget; printed beside the others.
void BM_RefreshAfterChange(benchmark::State& state) {
    Board& b = board(static_cast<int>(state.range(0)));
    QImage image(b.size, QImage::Format_ARGB32_Premultiplied);
    const std::vector<StoredEntry> all = b.db->items();
    std::size_t i = 0;
    for (auto _ : state) {
        const StoredEntry& entry = all[i++ % all.size()];
        b.db->write({Change{Change::set, entry.key, entry.bytes}});
        b.tile->tasks->refresh_tasks();
        b.tile->canvas->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Outside the timing, which ends with the loop.
    b.db->flush(std::chrono::seconds(60));
}

// The same cards drawn directly: the shape, the three texts, nothing kept.
void BM_PaintIntoImage(benchmark::State& state) {
    Board& b = board(static_cast<int>(state.range(0)));
    const CardGeometry g;
    QImage image(b.size, QImage::Format_ARGB32_Premultiplied);
    QFont title, time, count;
    title.setFamilies({"microsoft yahei", "WenQuanYi Micro Hei"});
    title.setPointSize(14);
    time.setFamilies({"Times", "Nimbus Roman", "Liberation Serif", "WenQuanYi Micro Hei"});
    time.setPointSize(8);
    count.setFamilies({"microsoft yahei", "WenQuanYi Micro Hei"});
    count.setPointSize(20);
    count.setBold(true);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(image.rect(), Qt::black);
        double t = g.my;
        const QFontMetricsF ft(title), fd(time), fc(count);
        for (const TaskRecord& r : b.records) {
            const auto pts = corner_points(g.mx, t, g.mx + g.w, t + g.h, 0);
            const Outline o = smooth_closed({pts.begin(), pts.end()});
            QPainterPath path;
            path.moveTo(o.start.x, o.start.y);
            for (const auto& s : o.segments) path.quadTo(s.control.x, s.control.y, s.end.x, s.end.y);
            p.setPen(QPen(QColor("#080808"), 1));
            p.setBrush(QColor("#080808"));
            p.drawPath(path);
            const CardAnchors a = card_anchors(g, t);
            p.setPen(Qt::white);
            p.setFont(title);
            p.drawText(QPointF(a.name.x, a.name.y + ft.ascent()), QString::fromStdString(r.name));
            p.setFont(time);
            p.drawText(QPointF(a.date.x, a.date.y - fd.descent()), QString::fromStdString(r.date));
            p.setFont(count);
            const QString c = QString::fromStdString(display_count(kNormalMode, *parse_count(r.count))) + "天";
            p.drawText(QPointF(a.count.x - fc.horizontalAdvance(c), a.count.y - fc.height() / 2 + fc.ascent()), c);
            t += g.h + g.my;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The part of a redraw that grows with the schedules: listing and decoding
// the stored records.
void BM_ReadRecords(benchmark::State& state) {
    Board& b = board(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        for (const StoredEntry& entry : b.db->items()) n += TaskRecord::from_bytes(entry.bytes).has_value();
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_ReadRecords)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshTasks)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshAfterChange)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintIntoImage)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CollectTimes report;
    benchmark::RunSpecifiedBenchmarks(&report);

    std::printf("\nredraw against a direct paint of the cards shown\n");
    // The budgets: none at 10 schedules.
    const struct {
        int n;
        double budget;
    } sizes[] = {{10, 0}, {100, 1.5}, {1000, 3}, {10000, 3}};
    struct Verdict {
        int n;
        double budget, ratio;
    };
    std::vector<Verdict> verdicts;
    for (const auto& [n, budget] : sizes) {
        const double redraw = report.times["BM_RefreshTasks/" + std::to_string(n)];
        const double paint = report.times["BM_PaintIntoImage/" + std::to_string(n)];
        if (redraw <= 0 || paint <= 0) continue;
        const double ratio = redraw / paint;
        std::printf("%d schedules: redraw %.1f us, paint %.1f us, ratio %.2f\n", n, redraw, paint, ratio);
        if (budget > 0) verdicts.push_back({n, budget, ratio});
    }
    for (const auto& [n, budget] : sizes) {
        const double changed = report.times["BM_RefreshAfterChange/" + std::to_string(n)];
        const double paint = report.times["BM_PaintIntoImage/" + std::to_string(n)];
        if (changed <= 0 || paint <= 0) continue;
        std::printf("%d schedules, one saved again: redraw %.1f us, ratio %.2f\n", n, changed, changed / paint);
    }
    for (const Verdict& v : verdicts)
        std::printf("  budget at %d: %.1fx, %s\n", v.n, v.budget, v.ratio <= v.budget ? "kept" : "OVER");
    std::printf("growth per schedule (cost at n / n, relative to 10; ~1 is linear)\n");
    for (const char* name : {"BM_RefreshTasks", "BM_PaintIntoImage"}) {
        const double base = report.times[std::string(name) + "/10"] / 10;
        if (base <= 0) continue;
        std::printf("  %-18s", name);
        for (int n : {100, 1000, 10000})
            std::printf("  %d: %.2f", n, report.times[std::string(name) + "/" + std::to_string(n)] / n / base);
        std::printf("\n");
    }
    benchmark::Shutdown();
    boards().clear();
    std::error_code ec;
    std::filesystem::remove_all(run_dir(), ec);
    std::fflush(nullptr);
    _exit(0);
}
