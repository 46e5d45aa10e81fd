// TABSAdvFieldDef and TABSAdvFieldDefs: a table's columns with everything the engine knows
// about them (advanced type, defaults, value bounds, autoincrement and BLOB settings) in the
// form applications fill in before creating or restructuring a table.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/typed_value.h"

// The block size of compressed BLOB data a new column gets (process-wide setting).
extern Integer DefaultBlobBlockSize;

class TABSAdvFieldDef : public TObject {
 public:
  TABSAdvFieldDef() = default;
  // Copies every member (the three values too).
  void Assign(const TABSAdvFieldDef& source);

  AnsiString Name;
  Integer ObjectId = -1;        // the engine field's identity, kept across renames
  TABSAdvancedDataType DataType = 0;
  bool Required = false;
  Integer Size = 0;             // characters or bytes of the sized types
  TABSVariant DefaultValue;     // null: none
  TABSVariant MinValue;         // null: no lower bound
  TABSVariant MaxValue;         // null: no upper bound
  Int64 AutoincIncrement = 1;
  Int64 AutoincInitialValue = 0;
  Int64 AutoincMinValue = 0;
  Int64 AutoincMaxValue = 9223372036854775807LL;
  bool AutoincCycled = false;   // past the maximum the counter restarts at the minimum
  Byte BlobCompressionAlgorithm = 0;  // 0 none, 1 zlib, 2 bzip2, 3 PPM
  Byte BlobCompressionMode = 0;       // 1..9 when compressed
  Integer BlobBlockSize = DefaultBlobBlockSize;
};

class TABSAdvFieldDefs : public TObject {
 public:
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= i < Count().
  TABSAdvFieldDef* Items(Integer i) const { return items_[static_cast<std::size_t>(i)].get(); }
  TABSAdvFieldDef* AddFieldDef();
  // Frees the first item of that name (case ignored); 30349 "Field '%s' not found".
  void DeleteByName(const AnsiString& name);
  // The first item of that name (case ignored), or nullptr.
  TABSAdvFieldDef* FindByName(const AnsiString& name) const;
  void Clear() { items_.clear(); }
  void Assign(const TABSAdvFieldDefs& source);

 private:
  std::vector<std::unique_ptr<TABSAdvFieldDef>> items_;  // owned, in order
};
