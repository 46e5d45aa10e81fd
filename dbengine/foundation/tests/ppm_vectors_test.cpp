// The codec against streams made by an independent coder of the same algorithm: every
// stream must come out byte for byte, decode to its input, and restart its model at the
// same places. The vectors lie in tests/data/ppmd-g (VORLIX_PPM_VECTORS): MANIFEST.tsv
// lists them, coded/ holds the streams and gen_inputs.py writes every input, checking each
// against the manifest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/foundation/ppm_codec.h"
#include "dbengine/foundation/ppm_model.h"

namespace {

using Bytes = std::vector<Byte>;
namespace fs = std::filesystem;

const fs::path kVectors = VORLIX_PPM_VECTORS;

Bytes ReadFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

struct Row {
  std::string name;
  int order = 0, memory = 0;
  std::size_t inputSize = 0;
  int restarts = 0;
};

std::vector<Row> Manifest() {
  std::ifstream f(kVectors / "MANIFEST.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(f, line);  // column names
  while (std::getline(f, line)) {
    std::istringstream cells(line);
    std::vector<std::string> c;
    for (std::string cell; std::getline(cells, cell, '\t');) c.push_back(cell);
    if (c.size() != 9) continue;
    rows.push_back({c[0] + ".m" + c[1], std::stoi(c[2]), std::stoi(c[3]), std::stoul(c[4]), std::stoi(c[8])});
  }
  return rows;
}

// The input offsets after whose byte the other coder's model started again.
const std::map<std::string, std::vector<std::size_t>> kRestartOffsets = {
    {"restart_text.txt.m1", {390131, 777073, 1165312}},
    {"restart_text.txt.m2", {253688, 507210, 759968, 1012031}},
    {"reserve_cut_128.bin.m1", {59897}},
};

// Decodes a stream body with the model alone, noting after which byte each restart came.
Bytes DecodeNotingRestarts(const Bytes& stream, int order, int memory, std::vector<std::size_t>& restarts) {
  ppm::SubAllocator heap;
  EXPECT_TRUE(heap.Start(static_cast<unsigned>(memory)));
  ppm::Model model(heap, order);
  ppm::RangeDecoder rc(stream.data() + 4, stream.size() - 4);
  Bytes out;
  for (int c; (c = model.DecodeSymbol(rc)) >= 0;) {
    out.push_back(static_cast<Byte>(c));
    if (model.Restarts() != static_cast<int>(restarts.size())) restarts.push_back(out.size() - 1);
  }
  EXPECT_FALSE(rc.Overrun());
  return out;
}

class PPMVectors : public testing::Test {
 protected:
  // The generator writes every input, large ones included, and checks them against the
  // manifest's hashes.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/ppm_vectors_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    inputs_ = pattern;
    const std::string command = "python3 '" + (kVectors / "gen_inputs.py").string() + "' '" + inputs_.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { fs::remove_all(inputs_); }

  static inline fs::path inputs_;
};

// Compresses the row's input into exactly its stream and decodes the stream back. Where
// the model restarts, the decoding notes at which bytes; the other streams go through the
// entry point with its header.
void CheckRow(const Row& row, const fs::path& inputs) {
  SCOPED_TRACE(row.name);
  const Bytes in = ReadFile(inputs / row.name.substr(0, row.name.size() - 3));
  const Bytes expected = ReadFile(kVectors / "coded" / (row.name + ".ppm"));
  ASSERT_EQ(in.size(), row.inputSize);

  // The output buffer the compression dispatch allocates.
  Bytes packed(in.size() + in.size() / 20 + 50);
  const Integer n = PPMCompress(in.data(), static_cast<Integer>(in.size()), packed.data(),
                                static_cast<Integer>(packed.size()), row.memory, row.order);
  packed.resize(static_cast<std::size_t>(n));
  EXPECT_TRUE(packed == expected) << "sizes " << packed.size() << " and " << expected.size();

  if (row.restarts == 0) {
    Bytes out(in.size());
    const Integer m = PPMDecompress(expected.data(), static_cast<Integer>(expected.size()), out.data(),
                                    static_cast<Integer>(out.size()));
    EXPECT_EQ(m, static_cast<Integer>(in.size()));
    EXPECT_TRUE(out == in);
    return;
  }
  std::vector<std::size_t> restarts;
  EXPECT_TRUE(DecodeNotingRestarts(expected, row.order, row.memory, restarts) == in);
  EXPECT_EQ(static_cast<int>(restarts.size()), row.restarts);
  if (const auto at = kRestartOffsets.find(row.name); at != kRestartOffsets.end()) {
    EXPECT_EQ(restarts, at->second);
  }
}

// Two tests over the one manifest, so that the slow restarting streams run beside the rest.
TEST_F(PPMVectors, StreamsWithoutRestartsAreCodedByteForByteAndDecode) {
  const std::vector<Row> rows = Manifest();
  ASSERT_FALSE(rows.empty()) << kVectors;
  for (const Row& row : rows)
    if (row.restarts == 0) CheckRow(row, inputs_);
}

TEST_F(PPMVectors, StreamsWithRestartsAreCodedByteForByteAndRestartAtTheSameBytes) {
  const std::vector<Row> rows = Manifest();
  int restarting = 0;
  for (const Row& row : rows)
    if (row.restarts != 0) {
      CheckRow(row, inputs_);
      ++restarting;
    }
  EXPECT_EQ(restarting, static_cast<int>(kRestartOffsets.size()));
}

}  // namespace
