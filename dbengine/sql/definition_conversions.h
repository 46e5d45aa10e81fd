// Conversions between the three vocabularies of a table's structure: the platform's field
// and index definitions, the engine's metadata definitions with their constraints, and the
// advanced definitions. Every routine clears its target first and keeps the source order.
#pragma once

#include "dbengine/sql/adv_field_defs.h"
#include "dbengine/sql/adv_index_defs.h"
#include "dbengine/storage/meta_object_defs.h"
#include "platform/data/field_defs.h"

class TStrings;

void FieldDefsToEngine(const TFieldDefs& fieldDefs, TABSFieldDefs& engine);
void AdvFieldDefsToFieldDefs(const TABSAdvFieldDefs& adv, TFieldDefs& fieldDefs);
void FieldDefsToAdvFieldDefs(const TFieldDefs& fieldDefs, TABSAdvFieldDefs& adv);
// Engine fields from adv; unless temporary, a required item adds a not-null constraint and
// an item with bounds a check constraint, both unnamed (the table names them when it takes
// them over); then each index adds its constraint.
void AdvFieldDefsToEngine(const TABSAdvFieldDefs& adv, TABSFieldDefs& engine, const TABSIndexDefs& indexes,
                          bool temporary, TABSConstraintDefs& constraints);
// A primary index adds a primary-key constraint, a unique one a unique constraint, named
// "C_PK" / "C_Unique" followed by "$" and each column name; nullptr for a plain index.
TABSConstraintDef* IndexDefToConstraint(const TABSIndexDef& index, TABSConstraintDefs& constraints);
// 30039 for a constraint kind it cannot express; 30032 / 30031 "Field #%d not found".
void EngineToAdvFieldDefs(const TABSFieldDefs& engine, const TABSFieldDefs& visible,
                          const TABSConstraintDefs& constraints, TABSAdvFieldDefs& adv);
void EngineToFieldDefs(const TABSFieldDefs& engine, const TABSConstraintDefs& constraints, TFieldDefs& fieldDefs);
// Adds the names of a ";"- or ","-separated list.
void SplitFieldList(TStrings& list, const AnsiString& text);
// 20048 "Invalid index name '%s'" for an empty name, 20049 for an empty field list, 20050
// "Cannot find index field '%s'" for a field missing from fieldDefs. A column without a
// given size gets 20.
void BuildIndexDef(TABSIndexDef& index, const AnsiString& name, const AnsiString& fields, const TFieldDefs& fieldDefs,
                   const AnsiString& maxSizes, const AnsiString& caseInsFields, const AnsiString& descFields,
                   bool temporary, TIndexOptions options);
void AdvIndexDefToEngine(const TABSAdvIndexDef& item, TABSIndexDef& index, const TFieldDefs& fieldDefs);
void AdvIndexDefsToEngine(const TABSAdvIndexDefs& adv, TABSIndexDefs& engine, const TFieldDefs& fieldDefs);
void EngineIndexDefToAdv(const TABSIndexDef& index, TABSAdvIndexDef& item);
void EngineIndexDefsToAdv(const TABSIndexDefs& engine, TABSAdvIndexDefs& adv);
void AdvIndexDefsToIndexDefs(const TABSAdvIndexDefs& adv, TIndexDefs& indexDefs);
void IndexDefsToAdvIndexDefs(const TIndexDefs& indexDefs, TABSAdvIndexDefs& adv);
bool FieldDefExists(const TFieldDefs& fieldDefs, const AnsiString& name);
