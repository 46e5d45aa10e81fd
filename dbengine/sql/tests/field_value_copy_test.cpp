// One field of a table component's record copied into a field of another's
// (TABSDataSet::CopyFieldValue), for every pair of the kinds that keep their values apart
// from the record (memo, wide memo, BLOB, graphic) and of those kept in it (text, wide
// text, integer), and from null fields: each result read back after posting, in memory and
// in a database file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_blob_stream.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "platform/data/field.h"

namespace {

// The bytes of ASCII text as UTF-16 code units, low byte first.
std::string U16(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

bool KeptApart(const char* field) {
  const std::string f = field;
  return f == "M" || f == "W" || f == "B" || f == "G" || f == "NM";
}

class TFieldValueCopy : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (OnFile()) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-copyfield-XXXXXX").string();
      dir_ = mkdtemp(tmpl.data());
      db_ = std::make_unique<TABSDatabase>(nullptr);
      db_->SetDatabaseFileName(dir_ + "/copy.abs");
      db_->SetDatabaseName("COPYFIELD");
      db_->CreateDatabase();
      db_->Open();
    }
    Exec("CREATE TABLE S (M MEMO, W WIDEMEMO, B BLOB, G GRAPHIC, V VARCHAR(20), WV WIDEVARCHAR(20), I INTEGER, "
         "NM MEMO, NV VARCHAR(20))");
    Exec("CREATE TABLE T (M MEMO, W WIDEMEMO, B BLOB, G GRAPHIC, V VARCHAR(20), WV WIDEVARCHAR(20), I INTEGER)");
    source_ = Table("S");
    source_->Append();
    Put(*source_, "M", "456");
    Put(*source_, "W", U16("789"));
    Put(*source_, "B", std::string("b\0lob", 5));
    Put(*source_, "G", "gif");
    source_->FieldByName("V")->SetAsString("123");
    source_->FieldByName("WV")->SetAsString("321");
    source_->FieldByName("I")->SetAsInteger(42);
    source_->Post();
    target_ = Table("T");
  }
  void TearDown() override {
    source_.reset();
    target_.reset();
    for (const char* table : {"S", "T"}) {
      try {
        Exec(AnsiString("DROP TABLE ") + table);
      } catch (const EABSException&) {
      }
    }
    db_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool OnFile() const { return GetParam(); }
  const char* DatabaseName() const { return OnFile() ? "COPYFIELD" : "MEMORY"; }
  void Exec(const AnsiString& sql) {
    TABSQuery query(nullptr);
    query.SetDatabaseName(DatabaseName());
    query.GetSQL()->SetText(sql);
    query.ExecSQL();
  }
  std::unique_ptr<TABSTable> Table(const char* name) {
    auto table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName(DatabaseName());
    table->SetTableName(name);
    table->Open();
    return table;
  }
  static void Put(TABSTable& table, const char* field, const std::string& bytes) {
    TABSBLOBStream stream(table.FieldByName(field), bmWrite);
    stream.Write(bytes.data(), static_cast<Integer>(bytes.size()));
  }
  // A value kept apart as its bytes, any other as its text; "null" for none.
  static std::string Read(TABSTable& table, const char* field) {
    TField* f = table.FieldByName(field);
    if (f->IsNull()) return "null";
    if (!KeptApart(field)) return f->GetAsString();
    TABSBLOBStream stream(f, bmRead);
    std::string bytes(static_cast<std::size_t>(stream.GetSize()), '\0');
    if (!bytes.empty()) stream.Read(bytes.data(), static_cast<Integer>(bytes.size()));
    return bytes;
  }
  // Copies field from of S's row into field to of a new row of T, posts it and reads it back
  // through a freshly opened table: the text read, or "error N" for a refused copy, after
  // which the row is cancelled.
  std::string Copy(const char* from, const char* to) {
    target_->Append();
    // Every field holds a value, so that a copied null shows.
    for (const char* f : {"M", "W", "B", "G"}) Put(*target_, f, std::string(f) == "W" ? U16("old") : "old");
    target_->FieldByName("V")->SetAsString("old");
    target_->FieldByName("WV")->SetAsString("old");
    target_->FieldByName("I")->SetAsInteger(7);
    try {
      source_->CopyFieldValue(source_->FieldByName(from)->GetFieldNo() - 1, true, target_.get(),
                              target_->FieldByName(to)->GetFieldNo() - 1);
    } catch (const EABSException& e) {
      target_->Cancel();
      return "error " + std::to_string(e.NativeError);
    }
    target_->Post();
    auto reread = Table("T");
    reread->Last();
    return Read(*reread, to);
  }

  std::string dir_;
  std::unique_ptr<TABSDatabase> db_;
  std::unique_ptr<TABSTable> source_, target_;
};

struct TPair {
  const char* From;
  const char* To;
  std::string Result;
};

TEST_P(TFieldValueCopy, EveryPairOfKindsCopiesConvertsOrRefuses) {
  const std::string blob("b\0lob", 5);
  const TPair pairs[] = {
      // Into a memo: values kept apart as they are stored; text held in the record has no
      // rule that makes it a memo.
      {"M", "M", "456"},
      {"W", "M", "789"},
      {"B", "M", blob},
      {"G", "M", "gif"},
      {"V", "M", "error 30052"},
      {"WV", "M", "error 30052"},
      {"I", "M", "error 30052"},
      {"NM", "M", "null"},
      {"NV", "M", "null"},
      // Into a wide memo: a memo's text becomes wide text, binary bytes stay as they are.
      {"M", "W", U16("456")},
      {"W", "W", U16("789")},
      {"B", "W", blob},
      {"G", "W", "gif"},
      {"V", "W", "error 30052"},
      {"WV", "W", "error 30052"},
      {"I", "W", "error 30052"},
      {"NM", "W", "null"},
      {"NV", "W", "null"},
      // Into binary fields: stored bytes as they are, text as its characters.
      {"M", "B", "456"},
      {"W", "B", U16("789")},
      {"B", "B", blob},
      {"G", "B", "gif"},
      {"V", "B", "123"},
      {"WV", "B", U16("321")},
      {"I", "B", "error 30052"},
      {"NM", "B", "null"},
      {"NV", "B", "null"},
      {"M", "G", "456"},
      {"B", "G", blob},
      {"V", "G", "123"},
      {"WV", "G", U16("321")},
      {"I", "G", "error 30052"},
      {"NV", "G", "null"},
      // Into fields held in the record: a memo's text converted, binary bytes refused.
      {"M", "V", "456"},
      {"W", "V", "789"},
      {"B", "V", "error 30052"},
      {"G", "V", "error 30052"},
      {"V", "V", "123"},
      {"WV", "V", "321"},
      {"I", "V", "42"},
      {"NM", "V", "null"},
      {"NV", "V", "null"},
      {"M", "WV", "456"},
      {"W", "WV", "789"},
      {"B", "WV", "error 30052"},
      {"V", "WV", "123"},
      {"WV", "WV", "321"},
      {"I", "WV", "42"},
      {"NM", "WV", "null"},
      {"M", "I", "456"},
      {"W", "I", "789"},
      {"B", "I", "error 30052"},
      {"G", "I", "error 30052"},
      {"V", "I", "123"},
      {"WV", "I", "321"},
      {"I", "I", "42"},
      {"NM", "I", "null"},
      {"NV", "I", "null"},
  };
  for (const TPair& p : pairs) EXPECT_EQ(Copy(p.From, p.To), p.Result) << p.From << " -> " << p.To;
  // The refused copies left no row behind.
  auto reread = Table("T");
  Integer refused = 0;
  for (const TPair& p : pairs) refused += p.Result.rfind("error", 0) == 0 ? 1 : 0;
  EXPECT_EQ(reread->GetRecordCount(), static_cast<Integer>(std::size(pairs)) - refused);
}

// A memo longer than the text field it goes into keeps the characters that fit.
TEST_P(TFieldValueCopy, ALongMemoIsCutToItsTextField) {
  source_->Edit();
  Put(*source_, "M", std::string(30, 'x'));
  source_->Post();
  EXPECT_EQ(Copy("M", "V"), std::string(20, 'x'));
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, TFieldValueCopy, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace
