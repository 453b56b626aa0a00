// The GIF writer on 1024 x 768 pictures of 2, 16, 200 and over 256 colours,
// next to ImageMagick's convert on the same bitmaps in the same run: the
// time of `convert IN.bmp OUT.gif` less that of `convert IN.bmp OUT.bmp`
// (reading the bitmap and starting the program left out).  Goal: the
// writer within half of that time for every picture.
//
// What each side does: the writer takes the exact colours in the order the
// rows meet them (white and black first, at most 256; a picture of more
// writes the rest as white), with no dithering, and LZW-codes the indexes.
// convert builds its colour map too, and a picture of more than 256
// colours it reduces to 256 by colour quantization and dithers: dearer work
// for the last picture, so its ratio flatters the writer, where the first
// three are like for like.
//
// How they are paired: five pairs, each the writer once, then convert to
// GIF and to BMP once each (the peer first in the even pairs); the pair's
// ratio is the writer's time over (GIF - BMP), and the figure the median
// over the pairs with its spread.  Both sides are processor time (the
// peer's user and system time from wait4, through
// bench/benchPeerProcess.h).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/benchPairs.h"
#include "bench/benchPeerProcess.h"
#include "content/QWbitMap.h"
#include "export/QWgifWriter.h"
#include "platform/gui/GkLive.h"
#include "system/QWsysFile.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kPairs = 5;

struct Picture {
    const char* name;
    std::function<uint32_t(int x, int y)> color;  // 0xRRGGBB
};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

const Picture kPictures[] = {
    {"2 colours", [](int x, int y) { return (x / 3 + y / 5) % 7 == 0 ? 0u : 0xFFFFFFu; }},
    {"16 colours", [](int x, int y) { return rgb(uint32_t(x / 64) * 17, uint32_t(y / 192) * 60, 90); }},
    {"200 colours", [](int x, int y) { return rgb(uint32_t((x + y) % 200), 40, 200); }},
    {"over 256 colours",
     [](int x, int y) { return rgb(uint32_t(x) & 0xFF, uint32_t(y) & 0xFF, uint32_t(x ^ y) & 0xFF); }},
};

void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A bottom-up 24-bit BMP file of the picture.
std::string bmpOf(const Picture& p) {
    const uint32_t stride = (uint32_t(kWidth) * 3 + 3) & ~3u;
    std::string out = "BM";
    put32(out, 54 + stride * kHeight);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, kWidth);
    put32(out, kHeight);
    put16(out, 1);
    put16(out, 24);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    std::string line(stride, '\0');
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = p.color(x, y);
            line[size_t(x) * 3] = char(c & 0xFF);
            line[size_t(x) * 3 + 1] = char((c >> 8) & 0xFF);
            line[size_t(x) * 3 + 2] = char((c >> 16) & 0xFF);
        }
        out += line;
    }
    return out;
}

std::string tempDir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/qw_gifbench_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return dir;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

double seconds(const std::function<void()>& work) {
    const double t0 = benchCpuNow();
    work();
    return benchCpuNow() - t0;
}

// The peer's arguments go to it as they are: no shell reads them.
double runConvert(const std::string& in, const std::string& out) {
    const double t = benchpeer::run({"convert", in, out});
    if (t < 0) {
        std::fprintf(stderr, "convert failed on %s\n", in.c_str());
        std::exit(1);
    }
    return t;
}

QWbitMap bitmapOf(const std::string& bmp) {
    GkDib dib;
    if (!GkDib::fromBmpFile(bmp, dib)) std::exit(1);
    QWbitMap b;
    b.setImage(dib);
    return b;
}

void writeGif(const QWbitMap& bitmap, const std::string& path) {
    const QWgifWriter w(path, bitmap);
    if (w.result() != QWgifWriter::kWritten) {
        std::fprintf(stderr, "the writer failed: %d\n", int(w.result()));
        std::exit(1);
    }
}

void BM_GifWrite(benchmark::State& state) {
    const Picture& p = kPictures[state.range(0)];
    const QWbitMap bitmap = bitmapOf(bmpOf(p));
    const std::string out = tempDir() + "/bench.gif";
    for (auto _ : state) state.SetIterationTime(seconds([&] { writeGif(bitmap, out); }));
    state.SetLabel(p.name);
}
BENCHMARK(BM_GifWrite)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The writer beside convert for each picture, and the ratio.
void reportRatios() {
    for (const Picture& p : kPictures) {
        const std::string bmp = bmpOf(p);
        const std::string in = tempDir() + "/in.bmp";
        if (!writeFile(in, bmp)) std::exit(1);
        const QWbitMap bitmap = bitmapOf(bmp);
        const std::string gif = tempDir() + "/ours.gif";
        BenchPairs pairs;
        for (int pair = 0; pair < kPairs; ++pair) {
            double ours = 0, toGif = 0, toBmp = 0;
            if (pair % 2 == 0) ours = seconds([&] { writeGif(bitmap, gif); });
            toGif = runConvert(in, tempDir() + "/theirs.gif");
            toBmp = runConvert(in, tempDir() + "/theirs.bmp");
            if (pair % 2 == 1) ours = seconds([&] { writeGif(bitmap, gif); });
            pairs.add(ours, std::max(toGif - toBmp, 1e-6));
        }
        std::printf(
            "%s, %d x %d: writer %.1f ms, convert to GIF less to BMP %.1f ms, ratio %.3f (%.3f-%.3f over %d pairs; "
            "goal at most 0.50)\n",
            p.name, kWidth, kHeight, pairs.ours() * 1000, pairs.theirs() * 1000, pairs.ratio(), pairs.ratioMin(),
            pairs.ratioMax(), kPairs);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    gk::start();
    benchmark::Initialize(&argc, argv);
    reportRatios();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
