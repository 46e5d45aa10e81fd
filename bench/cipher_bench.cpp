// Page coding: 64 MB in 4 KB pages under the algorithm ids 0, 1, 4 and 6, keyed from one
// password as the database pages are, against Crypto++ coding the same bytes in CBC mode
// with the same key schedule set up once (the peer's fastest way to code page after page
// from a fixed initial vector). Each workload is timed best of five; prints both times and
// "ratio WORKLOAD: R" with R = peer time / our time (above 1: ours is faster).
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <crypto++/blowfish.h>
#include <crypto++/modes.h>
#include <crypto++/rijndael.h>
#include <crypto++/ripemd.h>
#include <crypto++/twofish.h>

#include "bench/bench_support.h"
#include "dbengine/foundation/cipher_algorithms.h"

namespace {

const size_t kTotal = bench::Sized(size_t{64} << 20, size_t{256} << 10);
constexpr size_t kPage = 4096;
const char* const kPassword = "bench password";

double BestOf(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    best = std::min(best, bench::Seconds(work));
  }
  return best;
}

template <class Digest>
std::vector<Byte> KeyOf(size_t length) {
  std::vector<Byte> digest(Digest::DIGESTSIZE);
  Digest().CalculateDigest(digest.data(), reinterpret_cast<const Byte*>(kPassword), std::strlen(kPassword));
  digest.resize(length);
  return digest;
}

// Times CBC over every page of data with a mode object keyed once.
template <class Mode>
double PeerTime(std::vector<Byte>& data, const std::vector<Byte>& key, size_t block) {
  const std::vector<Byte> iv(block, 0xFF);
  Mode mode(key.data(), key.size(), iv.data());
  return BestOf(5, [&] {
    for (size_t at = 0; at < data.size(); at += kPage) {
      mode.Resynchronize(iv.data());
      mode.ProcessData(data.data() + at, data.data() + at, kPage);
    }
  });
}

struct Workload {
  Byte id;
  const char* name;
  std::function<double(std::vector<Byte>&, bool)> peer;  // (data, encode)
};

template <class Cipher, class Digest>
std::function<double(std::vector<Byte>&, bool)> Peer(size_t keyLength) {
  return [keyLength](std::vector<Byte>& data, bool encode) {
    const std::vector<Byte> key = KeyOf<Digest>(keyLength);
    const size_t block = Cipher::BLOCKSIZE;
    return encode ? PeerTime<typename CryptoPP::CBC_Mode<Cipher>::Encryption>(data, key, block)
                  : PeerTime<typename CryptoPP::CBC_Mode<Cipher>::Decryption>(data, key, block);
  };
}

}  // namespace

int main() {
  std::vector<Byte> plain(kTotal);
  std::mt19937 rng(42);
  for (Byte& b : plain) b = Byte(rng());
  const Workload workloads[] = {
      {0, "Rijndael_128", Peer<CryptoPP::Rijndael, CryptoPP::RIPEMD128>(16)},
      {1, "Rijndael_256", Peer<CryptoPP::Rijndael, CryptoPP::RIPEMD256>(32)},
      {4, "Blowfish", Peer<CryptoPP::Blowfish, CryptoPP::RIPEMD256>(32)},
      {6, "Twofish_256", Peer<CryptoPP::Twofish, CryptoPP::RIPEMD256>(32)},
  };
  std::printf("coding %g MB in %zu-byte pages, best of 5\n", static_cast<double>(kTotal) / (1 << 20), kPage);
  for (const Workload& w : workloads) {
    for (const bool encode : {true, false}) {
      std::vector<Byte> data = plain;
      if (!encode)
        for (size_t at = 0; at < kTotal; at += kPage) EncryptWithAlgorithm(w.id, kPassword, data.data() + at, kPage);
      const std::vector<Byte> before = data;
      // Five runs in place: encoding codes the result again, which costs the same.
      const double ours = BestOf(5, [&] {
        for (size_t at = 0; at < kTotal; at += kPage)
          (encode ? EncryptWithAlgorithm : DecryptWithAlgorithm)(w.id, kPassword, data.data() + at, kPage);
      });
      std::vector<Byte> peerData = before;
      const double peer = w.peer(peerData, encode);
      const std::string label = std::string(encode ? "encode-" : "decode-") + std::to_string(w.id);
      std::printf("%-9s %-13s vorlix %7.3f s (%6.0f MB/s)  crypto++ CBC %7.3f s (%6.0f MB/s)\n", label.c_str(), w.name,
                  ours, 64 / ours, peer, 64 / peer);
      std::printf("ratio %s: %.2f\n", label.c_str(), peer / ours);
    }
  }
  return 0;
}
