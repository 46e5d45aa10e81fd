// The GIF codec against the system's GIF library on the same generated images, in the
// same run: decoding (our TGIFImage::LoadFromStream against DGifSlurp) and encoding (our
// SaveToStream against EGifPutLine), each from and to memory, and checks that the library
// reads back from our files the pixels we wrote. Prints each workload's best time of several
// runs taken in turns with the library's, the output sizes, "ratio WORKLOAD: R" (the
// library's time / ours, above 1: ours is faster) and last "ratio: R" for the worst workload.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gif/gif_image.h"
#include "gif/tests/damaged_files.h"
#include "gif/tests/giflib_peer.h"
#include "platform/classes/memory_stream.h"

namespace {

using Frame = giflibpeer::Frame;
struct Workload {
  std::string name;
  int w, h;
  std::vector<Frame> frames;
};

std::uint32_t rng = 2026;
std::uint32_t Next() { return rng = rng * 1664525u + 1013904223u; }

Workload Noise() {
  Workload w{"noise-4096x4096", 4096, 4096, {{4096, 4096, false, {}}}};
  w.frames[0].pixels.resize(4096u * 4096u);
  for (auto& p : w.frames[0].pixels) p = static_cast<std::uint8_t>(Next() >> 24);
  return w;
}

// Smooth gradients with a little grain, as a reduced photograph looks.
Workload Photo() {
  const int W = 1920, H = 1080;
  Workload w{"photo-1920x1080", W, H, {{W, H, false, {}}}};
  w.frames[0].pixels.resize(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int v = (x * 3 / 40 + y * 5 / 54 + ((x / 97 + y / 61) % 7) * 11 + static_cast<int>(Next() >> 30)) & 255;
      w.frames[0].pixels[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint8_t>(v);
    }
  return w;
}

// 200 frames of a sprite moving over a flat background.
Workload Animation() {
  const int W = 320, H = 240;
  Workload w{"animation-200x320x240", W, H, {}};
  for (int f = 0; f < 200; ++f) {
    Frame frame{W, H, false, std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H, 1)};
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const int px = (f * 7 + x) % W, py = (f * 3 + y) % H;
        frame.pixels[static_cast<std::size_t>(py) * W + px] = static_cast<std::uint8_t>(2 + (x ^ y) % 30);
      }
    w.frames.push_back(std::move(frame));
  }
  return w;
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The best time of each of two workloads over runs, taken in turns so that a change of load
// on the machine falls on both. Each turn runs its workload twice and times the second run:
// the first finds the memory the other workload gave back and pays for taking it again,
// which a program repeating its own work does not.
std::pair<double, double> BestOfAlternate(int runs, const std::function<void()>& ours, const std::function<void()>& peer) {
  double a = 1e100, b = 1e100;
  for (int i = 0; i < runs; ++i) {
    ours();
    a = std::min(a, Seconds(ours));
    peer();
    b = std::min(b, Seconds(peer));
  }
  return {a, b};
}

std::size_t PeerDecode(const std::string& bytes) {
  std::size_t frames = 0;
  giflibpeer::Slurp(bytes, [&](GifFileType* gif) { frames = static_cast<std::size_t>(gif->ImageCount); });
  return frames;
}

void Build(TGIFImage& image, const Workload& w) {
  for (int i = 0; i < 256; ++i) image.GetGlobalColorMap().Add(static_cast<TColor>(i * 0x010101));
  image.GetHeader().SetWidth(static_cast<std::uint16_t>(w.w));
  image.GetHeader().SetHeight(static_cast<std::uint16_t>(w.h));
  for (const Frame& f : w.frames) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetBounds(0, 0, static_cast<std::uint16_t>(f.w), static_cast<std::uint16_t>(f.h));
    std::copy(f.pixels.begin(), f.pixels.end(), frame->Data());
    image.GetImages().Add(frame.release());
  }
}

// What one run in a child process cost: wall seconds and peak resident megabytes.
struct ChildCost {
  double seconds = 0;
  double megabytes = 0;
  int status = -1;  // the child's exit code
};

ChildCost InChild(const std::function<int()>& run) {
  ChildCost cost;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(run());
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return cost;
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  cost.megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return cost;
}

// Small damaged files claiming far more pixels than their data holds: each is read (and
// read, optimised and saved) by us and read by the library, each in a child of its own so
// that its peak memory is its own. Ours must stay within a bound of time and memory that
// follows the size of the file, not what its descriptors claim; the library refuses them at
// the first frame. Returns false when a bound is passed.
bool Damaged(int runs) {
  constexpr double kSeconds = 1.0, kMegabytes = 64.0;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"damaged-300x1273x1289-almost-no-data", gifdamage::AlmostNoData(300, 1273, 1289)},
               {"damaged-1907x500x500-no-data-cut", gifdamage::MissingData(1907, 500, 500)}};
  bool within = true;
  for (const auto& f : files) {
    auto load = [&](bool optimise) {
      return [&, optimise] {
        try {
          TGIFImage image;
          TMemoryStream stream;
          stream.WriteBuffer(f.bytes.data(), static_cast<Integer>(f.bytes.size()));
          stream.SetPosition(0);
          image.LoadFromStream(stream);
          if (optimise) {
            image.OptimizeFrames(osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps);
            TMemoryStream out;
            image.SaveToStream(out);
          }
          return 0;
        } catch (const Exception&) {
          return 1;  // refused
        }
      };
    };
    const struct {
      std::string name;
      std::function<int()> ours;
    } rows[] = {{std::string(f.name) + "-load", load(false)}, {std::string(f.name) + "-load-optimise-save", load(true)}};
    ChildCost peer;
    for (int i = 0; i < runs; ++i) {
      const ChildCost c = InChild([&] { return PeerDecode(f.bytes) > 0 ? 0 : 1; });
      if (i == 0 || c.seconds < peer.seconds) peer = c;
    }
    for (const auto& r : rows) {
      ChildCost ours;
      for (int i = 0; i < runs; ++i) {
        const ChildCost c = InChild(r.ours);
        if (i == 0 || c.seconds < ours.seconds) ours = c;
      }
      const bool ok = ours.seconds <= kSeconds && ours.megabytes <= kMegabytes;
      within = within && ok;
      std::printf("%-46s %zu bytes: vorlix %.4f s %.0f MB (%s), giflib %.4f s %.0f MB (%s); bound %.0f s %.0f MB: %s\n",
                  r.name.c_str(), f.bytes.size(), ours.seconds, ours.megabytes, ours.status == 0 ? "read" : "refused",
                  peer.seconds, peer.megabytes, peer.status == 0 ? "read" : "refused", kSeconds, kMegabytes,
                  ok ? "ok" : "PASSED");
    }
  }
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // An optional second argument keeps only the workloads whose name contains it (for profiling).
  const std::string only = argc > 2 ? argv[2] : "";
  // First, while this process is small: a child's peak memory starts from what it shares.
  const bool damaged = std::string("damaged").find(only) != std::string::npos || only.find("damaged") != std::string::npos;
  const bool within = damaged ? Damaged(runs) : true;
  std::vector<Workload> workloads;
  for (auto make : {Noise, Photo, Animation}) {
    Workload w = make();
    if (w.name.find(only) != std::string::npos) workloads.push_back(std::move(w));
  }
  double worst = 1e100;
  std::printf("%-34s %12s %12s %10s %12s %12s\n", "workload", "vorlix s", "giflib s", "ratio", "vorlix bytes", "giflib bytes");
  for (const Workload& w : workloads) {
    TGIFImage image;
    Build(image, w);
    std::string peer;
    std::size_t oursSize = 0;
    const auto [encodeOurs, encodePeer] = BestOfAlternate(
        runs,
        [&] {
          TMemoryStream stream;
          image.SaveToStream(stream);
          oursSize = static_cast<std::size_t>(stream.GetSize());
        },
        [&] { peer = giflibpeer::Encode(w.w, w.h, w.frames); });
    // What we write must read back, with the library, as the pixels we were given.
    TMemoryStream written;
    image.SaveToStream(written);
    const std::string ours(static_cast<const char*>(written.Memory()), static_cast<std::size_t>(written.GetSize()));
    bool same = false;
    giflibpeer::Slurp(ours, [&](GifFileType* gif) {
      same = gif->ImageCount == static_cast<int>(w.frames.size());
      for (int i = 0; same && i < gif->ImageCount; ++i)
        same = std::equal(w.frames[i].pixels.begin(), w.frames[i].pixels.end(), gif->SavedImages[i].RasterBits);
    });
    if (!same) {
      std::printf("%s: the library reads other pixels from what we wrote\n", w.name.c_str());
      return 1;
    }
    // Both read the file from memory where it already is: the library from the string, we
    // from a memory stream filled once.
    TMemoryStream file;
    file.WriteBuffer(peer.data(), static_cast<Integer>(peer.size()));
    const auto [decodeOurs, decodePeer] = BestOfAlternate(
        runs,
        [&] {
          file.SetPosition(0);
          TGIFImage back;
          back.LoadFromStream(file);
        },
        [&] { PeerDecode(peer); });
    const struct {
      std::string name;
      double ours, peer;
    } rows[] = {{"encode-" + w.name, encodeOurs, encodePeer}, {"decode-" + w.name, decodeOurs, decodePeer}};
    for (const auto& r : rows) {
      const double ratio = r.peer / r.ours;
      worst = std::min(worst, ratio);
      std::printf("%-34s %12.4f %12.4f %10.2f %12zu %12zu\n", r.name.c_str(), r.ours, r.peer, ratio, oursSize, peer.size());
    }
    for (const auto& r : rows) std::printf("ratio %s: %.2f\n", r.name.c_str(), r.peer / r.ours);
  }
  if (!workloads.empty()) std::printf("ratio: %.2f\n", worst);
  return within ? 0 : 1;
}
