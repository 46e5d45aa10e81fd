// The nodes of the scalar functions: string functions, date functions, the system
// functions ROWNUM and LASTAUTOINC, CAST, CASE with COALESCE, and MIMETOBIN.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbengine/foundation/date_format.h"
#include "dbengine/sql/expr_node.h"

// Whether a node or a node below it gives a memo's text.
bool ReadsMemo(TABSExprNode* node);

// Concatenation, UPPER, LOWER, TRIM, LTRIM, RTRIM, LENGTH, POSITION, SUBSTRING.
class TABSExprNodeStringFunction : public TABSExprNode {
 public:
  TABSExprNodeStringFunction(Byte opCode, TABSExprNode* a = nullptr, TABSExprNode* b = nullptr,
                             TABSExprNode* c = nullptr)
      : TABSExprNode(opCode, 1, 0, a, b, c) {}
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override;
  // Concatenation first brings its operands to its own type (casts put in their place).
  Integer GetDataSize() override;
};

// SYSDATE / NOW / CURRENT_TIMESTAMP, CURRENT_DATE, CURRENT_TIME, TODATE, TOSTRING, EXTRACT.
class TABSExprNodeDateFunction : public TABSExprNode {
 public:
  TABSExprNodeDateFunction(Byte opCode, Byte part = 0, TABSExprNode* a = nullptr)
      : TABSExprNode(opCode, 1, 0, a), Part(part) {}
  // TODATE and TOSTRING with their format text.
  TABSExprNodeDateFunction(Byte opCode, TABSExprNode* value, const AnsiString& format)
      : TABSExprNode(opCode, 1, 0, value), Formatter(std::make_unique<TDateFormater>(format)) {}
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override;
  // TOSTRING: the formatter's longest text; otherwise 0.
  Integer GetDataSize() override;

  std::unique_ptr<TDateFormater> Formatter;  // TODATE and TOSTRING only
  Byte Part = 0;  // EXTRACT: 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second
};

// A table's autoincrement field held open for LASTAUTOINC: opened when the node is made,
// read at every evaluation, closed with the node.
class TABSLastAutoincSource {
 public:
  virtual ~TABSLastAutoincSource() = default;
  // The last autoincrement value this connection gave the field.
  virtual Int64 Read() = 0;
  TABSAdvancedDataType FieldType = 0;  // the field's advanced type
};

// Opens a source for (database, session, table, in memory, field); 30337 "Field '%s' not
// found" for a missing field. The access layer installs it; without it LASTAUTOINC cannot
// be used.
using TABSLastAutoincOpener = std::function<std::unique_ptr<TABSLastAutoincSource>(
    const AnsiString& database, const AnsiString& session, const AnsiString& table, bool inMemory,
    const AnsiString& field)>;
extern TABSLastAutoincOpener LastAutoincOpener;

// ROWNUM and LASTAUTOINC.
class TABSExprNodeSystem : public TABSExprNode {
 public:
  TABSExprNodeSystem(Byte opCode, bool inMemory, const AnsiString& fieldName, const AnsiString& tableName,
                     const AnsiString& databaseName, const AnsiString& sessionName);
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override;
  Integer GetDataSize() override { return 0; }

 private:
  AnsiString table_, field_, database_, session_;  // LASTAUTOINC's table and field
  bool inMemory_;
  TABSAdvancedDataType fieldType_ = 0;  // LASTAUTOINC's field type
  std::unique_ptr<TABSLastAutoincSource> source_;  // LASTAUTOINC's open table
  Integer rowCounter_ = 0;              // ROWNUM's count of evaluations
};

class TABSExprNodeCast : public TABSExprNode {
 public:
  // size may be nullptr.
  TABSExprNodeCast(TABSExprNode* value, TABSAdvancedDataType target, TABSExprNode* size = nullptr)
      : TABSExprNode(op::Cast, 1, 0, value, size), Target(target) {}
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override { return Target; }
  Integer GetDataSize() override;

  TABSAdvancedDataType Target;
};

// CASE (simple and searched) and COALESCE. WHEN, THEN, ELSE and input are operands; the
// lists hold their positions in the operand list.
class TABSExprNodeCase : public TABSExprNode {
 public:
  TABSExprNodeCase() : TABSExprNode(0) {}
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override;
  // Brings the results to the node's type (casts put in their place); the largest size.
  Integer GetDataSize() override;

  // Appends node as an operand and returns its position.
  Integer Add(TABSExprNode* node);

  std::vector<Integer> Whens;   // WHEN values or conditions
  std::vector<Integer> Thens;   // their results
  Integer Else = -1;            // -1 without ELSE
  Integer Input = -1;           // the simple form's input; -1 for the searched form
  bool Coalesce = false;        // every operand is a COALESCE argument

 private:
  std::vector<Integer> Results() const;
};

// MIMETOBIN: its operand's text decoded as base64.
class TABSExprNodeBlob : public TABSExprNode {
 public:
  explicit TABSExprNodeBlob(TABSExprNode* text) : TABSExprNode(op::MimeToBin, 1, 0, text) {}
  TABSVariant* GetValue() override;
  TABSAdvancedDataType GetDataType() override { return atString; }
  Integer GetDataSize() override { return 0; }
};

// The decoding of MIMETOBIN: characters outside the alphabet are skipped.
AnsiString DecodeBase64(std::string_view text);
