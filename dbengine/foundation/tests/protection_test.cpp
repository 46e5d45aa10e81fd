#include "dbengine/foundation/protection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dbengine/foundation/cipher_algorithms.h"
#include "dbengine/foundation/cipher_classes.h"
#include "dbengine/foundation/hash_md4.h"
#include "dbengine/foundation/string_format.h"
#include "platform/classes/file_stream.h"
#include "platform/classes/memory_stream.h"
#include "platform/rtl/filehandle.h"

namespace {

std::string RandomText(size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// ---- String formats --------------------------------------------------------------------

TEST(StringFormat, KnownEncodings) {
  struct Case {
    Integer id;
    std::string bytes;
    std::string text;
  } cases[] = {
      {fmtCOPY, "abc", "abc"},
      {fmtHEX, "\x01\xAB\xff", "01ABFF"},
      {fmtHEXL, "\x01\xAB\xff", "01abff"},
      {fmtMIME64, "Man", "TWFu"},
      {fmtMIME64, "Ma", "TWE="},
      {fmtMIME64, "M", "TQ=="},
      {fmtMIME64, "", ""},
      {fmtUU, "Cat", "#0V%T"},
      {fmtUU, "", ""},
      {fmtXX, "Cat", "1Eq3o"},
  };
  for (const Case& c : cases) {
    const TStringFormat& f = StringFormatById(c.id);
    EXPECT_EQ(f.ToStr(c.bytes), c.text) << f.Name();
    EXPECT_EQ(f.StrTo(c.text), c.bytes) << f.Name();
  }
  EXPECT_EQ(StringFormatById(fmtHEX).StrTo("ab01"), "\xAB\x01");  // either case is read
  EXPECT_STREQ(StringFormatById(fmtMIME64).Name(), "MIME Base 64");
}

TEST(StringFormat, RoundTripsOverLengthsAcrossLineAndGroupBoundaries) {
  std::mt19937 rng(1);
  for (Integer id : {fmtCOPY, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX}) {
    const TStringFormat& f = StringFormatById(id);
    for (size_t n : {0, 1, 2, 3, 4, 44, 45, 46, 89, 90, 91, 1000}) {
      const std::string bytes = RandomText(n, rng);
      EXPECT_EQ(f.StrTo(f.ToStr(bytes)), bytes) << f.Name() << " " << n;
    }
  }
}

TEST(StringFormat, RejectsInvalidText) {
  struct Case {
    Integer id;
    std::string text;
  } cases[] = {
      {fmtHEX, "ABC"},   {fmtHEX, "GG"},     {fmtHEXL, "0x"},    {fmtMIME64, "TWF"},
      {fmtMIME64, "TW=u"}, {fmtMIME64, "T===" }, {fmtMIME64, "TWE=TWFu"}, {fmtMIME64, "TWF!"},
      {fmtMIME64, "TWF="},  // non-zero bits below the last byte
      {fmtUU, "#0V%"},   {fmtUU, "!"},       {fmtUU, "`"},       {fmtUU, "#0V%T#0V%T"}, {fmtUU, "!L4``"},
      {fmtXX, "#0V%T"},  {fmtUU, std::string("#0V\0T", 5)},
  };
  for (const Case& c : cases) {
    const TStringFormat& f = StringFormatById(c.id);
    try {
      f.StrTo(c.text);
      ADD_FAILURE() << f.Name() << " accepted '" << c.text << "'";
    } catch (const EStringFormat& e) {
      EXPECT_EQ(e.Message, std::string("Input is not an valid ") + f.Name() + " Format.");
    }
  }
  try {
    StringFormatById(17);
    FAIL();
  } catch (const EStringFormat& e) {
    EXPECT_EQ(e.Message, "String Format \"17\" not exists.");
  }
}

// Random and mutated texts: a decoder either rejects them with EStringFormat or returns
// bytes that code back to the same text; nothing else happens (run under the sanitizers).
TEST(StringFormat, FuzzedDecoders) {
  std::mt19937 rng(20261212);
  const std::string alphabet = "0123456789ABCDEFabcdef+/=-`!#%$ \x80\xff\0";
  for (Integer id : {fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX}) {
    const TStringFormat& f = StringFormatById(id);
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      if (round % 2 == 0) {
        text = f.ToStr(RandomText(rng() % 100, rng));
        for (int k = int(rng() % 3); k >= 0 && !text.empty(); --k) {
          const size_t at = rng() % text.size();
          switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
          }
        }
      } else {
        text.resize(rng() % 80);
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
      }
      try {
        const std::string bytes = f.StrTo(text);
        if (id != fmtHEX && id != fmtHEXL) {
          EXPECT_EQ(f.ToStr(bytes), text) << f.Name();
        }
      } catch (const EStringFormat&) {
      }
    }
  }
}

// ---- Strings, buffers and streams through the protection protocol ----------------------

TEST(Protection, StringsCodeAndDecodeInEveryFormat) {
  for (Integer id : {fmtCOPY, fmtHEX, fmtHEXL, fmtMIME64, fmtUU, fmtXX}) {
    auto cipher = CreateAlgorithmCipher(0, "strings");
    const std::string plain = "An address list, 邮址 included.";
    const std::string coded = cipher->ProcessString(plain, paEncode, id);
    EXPECT_EQ(StringFormatById(id).StrTo(coded).size(), plain.size());
    EXPECT_EQ(cipher->ProcessString(coded, paDecode, id), plain) << id;
  }
  auto cipher = CreateAlgorithmCipher(4, "x");
  EXPECT_THROW(cipher->ProcessString("zz", paDecode, fmtHEX), EStringFormat);
  EXPECT_THROW(cipher->ProcessString("zz", paEncode, 2), EStringFormat);
}

TEST(Protection, EveryRunStartsFromTheVectorExceptCalc) {
  auto cipher = CreateAlgorithmCipher(7, "runs");
  std::string a = "0123456789abcdefXYZ", b = a, c = a;
  cipher->ProcessBuffer(a.data(), Integer(a.size()), paEncode);
  cipher->ProcessBuffer(b.data(), Integer(b.size()), paScramble);
  EXPECT_EQ(a, b);
  cipher->ProcessBuffer(c.data(), Integer(c.size()), paCalc);  // carries on from the reset state
  EXPECT_EQ(c, a);
  std::string d = "0123456789abcdefXYZ";
  cipher->BeginProcess(paCalc);
  cipher->ProcessBlock(d.data(), 16, paCalc);
  cipher->EndProcess(paCalc);
  std::string e = "0123456789abcdefXYZ";
  cipher->ProcessBlock(e.data(), 16, paCalc);  // the chaining went on: other bytes
  EXPECT_NE(d.substr(0, 16), e.substr(0, 16));
  // paWipe starts from random feedback: the result cannot be decoded from the vector.
  std::string w = "0123456789abcdefXYZ";
  cipher->ProcessBuffer(w.data(), Integer(w.size()), paWipe);
  EXPECT_NE(w, a);
}

TEST(Protection, ActionsOutsideTheSetPassThrough) {
  auto cipher = CreateAlgorithmCipher(0, "set");
  cipher->SetActions(TPActions(1 << paDecode));
  std::string s = "unchanged text";
  cipher->ProcessBuffer(s.data(), Integer(s.size()), paEncode);
  EXPECT_EQ(s, "unchanged text");
}

TEST(Protection, ChainsCodeInOrderAndRefuseCircles) {
  auto inner = CreateAlgorithmCipher(4, "inner");
  auto outer = CreateAlgorithmCipher(0, "outer");
  outer->SetChainedProtection(inner);
  const std::string plain(100, 'p');
  std::string both = plain;
  outer->ProcessBuffer(both.data(), 100, paEncode);
  // Encoding: the chained object first, then this one.
  std::string manual = plain;
  CreateAlgorithmCipher(4, "inner")->ProcessBuffer(manual.data(), 100, paEncode);
  CreateAlgorithmCipher(0, "outer")->ProcessBuffer(manual.data(), 100, paEncode);
  EXPECT_EQ(both, manual);
  outer->ProcessBuffer(both.data(), 100, paDecode);
  EXPECT_EQ(both, plain);

  try {
    inner->SetChainedProtection(outer);
    FAIL();
  } catch (const EProtection& e) {
    EXPECT_EQ(e.Message, "Circular Protection detected, Protection Object is invalid.");
  }
  EXPECT_EQ(inner->GetChainedProtection(), nullptr);
  EXPECT_THROW(outer->SetChainedProtection(outer), EProtection);
  EXPECT_EQ(outer->GetChainedProtection(), inner);
}

TEST(Protection, HashActions) {
  // paCalc digests the data of a run.
  THash_RipeMD128 calc;
  std::string text = "abc";
  calc.ProcessBuffer(text.data(), 3, paCalc);
  EXPECT_EQ(StringFormatById(fmtHEXL).ToStr(std::string(reinterpret_cast<const char*>(calc.GetDigest()), 16)),
            "c14a12199c66e4ba84636b0f69144c77");
  EXPECT_EQ(text, "abc");
  // paScramble replaces each chunk by its digest (the last one cut).
  THash_RipeMD128 scramble;
  std::string data(20, 'x');
  scramble.ProcessBuffer(data.data(), 20, paScramble);
  THash_RipeMD128 check;
  check.Start();
  check.Update(std::string(16, 'x').data(), 16);
  check.Finish();
  EXPECT_EQ(data.substr(0, 16), std::string(reinterpret_cast<const char*>(check.GetDigest()), 16));
  // paEncode and paDecode xor with a digest chain that the same start undoes.
  THash_MD4 a, b;
  std::string plain = "a longer text that spans several digest-sized chunks";
  std::string coded = plain;
  a.ProcessBuffer(coded.data(), Integer(coded.size()), paEncode);
  EXPECT_NE(coded, plain);
  b.ProcessBuffer(coded.data(), Integer(coded.size()), paDecode);
  EXPECT_EQ(coded, plain);
}

TEST(Protection, StreamsCodeInChunksWithProgress) {
  std::mt19937 rng(5);
  const std::string plain = RandomText(10000, rng);
  std::vector<std::pair<Int64, Int64>> progress;
  SetProtectionProgress([&](Int64 pos, Int64 size) { progress.emplace_back(pos, size); });

  TMemoryStream source, coded;
  source.WriteBuffer(plain.data(), Integer(plain.size()));
  auto cipher = CreateAlgorithmCipher(1, "streams");
  cipher->ProcessStream(source, &coded, paEncode);  // whole source from its start
  const std::vector<std::pair<Int64, Int64>> expected = {{0, 10000}, {4096, 10000}, {8192, 10000}, {10000, 10000}, {0, 0}};
  EXPECT_EQ(progress, expected);
  SetProtectionProgress(nullptr);

  // The stream's bytes equal one buffer coded in one piece.
  std::string whole = plain;
  cipher->ProcessBuffer(whole.data(), Integer(whole.size()), paEncode);
  EXPECT_EQ(std::string(static_cast<const char*>(coded.Memory()), 10000), whole);

  // In place, from the current position, at most maxSize bytes.
  coded.SetPosition(0);
  cipher->ProcessStream(coded, nullptr, paDecode, 10000);
  EXPECT_EQ(std::string(static_cast<const char*>(coded.Memory()), 10000), plain);
  coded.SetPosition(100);
  cipher->ProcessStream(coded, nullptr, paEncode, 50);
  EXPECT_EQ(coded.GetPosition(), 150);
  EXPECT_EQ(std::string(static_cast<const char*>(coded.Memory()), 100), plain.substr(0, 100));
  EXPECT_NE(std::string(static_cast<const char*>(coded.Memory()) + 100, 50), plain.substr(100, 50));
  EXPECT_EQ(std::string(static_cast<const char*>(coded.Memory()) + 150, 9850), plain.substr(150));
}

TEST(Protection, FilesInPlaceAndIntoANewFile) {
  const std::string dir = ::testing::TempDir();
  const std::string a = dir + "vorlix_cipher_a.bin", b = dir + "vorlix_cipher_b.bin";
  std::mt19937 rng(6);
  const std::string plain = RandomText(5000, rng);
  {
    TFileStream f(a, fmCreate);
    f.WriteBuffer(plain.data(), Integer(plain.size()));
  }
  {
    // A longer old destination is cut to the coded length.
    TFileStream f(b, fmCreate);
    const std::string junk(9000, 'j');
    f.WriteBuffer(junk.data(), Integer(junk.size()));
  }
  auto cipher = CreateAlgorithmCipher(5, "files");
  cipher->ProcessFile(a, b, paEncode);
  cipher->ProcessFile(b, "", paDecode);
  auto read = [](const std::string& name) {
    TFileStream f(name, fmOpenRead);
    std::string s(size_t(f.GetSize()), '\0');
    f.ReadBuffer(s.data(), Integer(s.size()));
    return s;
  };
  EXPECT_EQ(read(b), plain);
  cipher->ProcessFile(a, a, paEncode);
  EXPECT_NE(read(a), plain);
  EXPECT_EQ(read(a).size(), plain.size());
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// Random streams coded in place and back with random chunk limits and modes: the bytes
// come back, and nothing outside the stream is touched (run under the sanitizers).
TEST(Protection, FuzzedStreamCoding) {
  std::mt19937 rng(777);
  for (int round = 0; round < 60; ++round) {
    const Byte id = Byte(rng() % 8);
    auto cipher = CreateAlgorithmCipher(id, RandomText(rng() % 12, rng));
    cipher->SetMode(Byte(rng() % 5));
    const std::string plain = RandomText(rng() % 9000, rng);
    TMemoryStream s;
    if (!plain.empty()) s.WriteBuffer(plain.data(), Integer(plain.size()));
    const Int64 start = plain.empty() ? 0 : Int64(rng() % plain.size());
    const Int64 limit = Int64(rng() % 10000);
    s.SetPosition(start);
    cipher->ProcessStream(s, nullptr, paEncode, limit);
    s.SetPosition(start);
    cipher->ProcessStream(s, nullptr, paDecode, limit);
    ASSERT_EQ(s.GetSize(), Int64(plain.size()));
    if (!plain.empty()) {
      EXPECT_EQ(std::string(static_cast<const char*>(s.Memory()), plain.size()), plain) << round;
    }
  }
}

}  // namespace
