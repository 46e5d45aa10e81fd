// TABSRecordBitmap: the set of records a restricted cursor (filtered, ranged or distinct)
// may see. The cursor marks it out of date whenever what it restricts by changes; the table
// back end rebuilds it on the next access that needs it.
#pragma once

#include "platform/classes/object.h"

class TABSRecordBitmap : public TObject {
 public:
  bool Valid = false;  // holds the cursor's current restriction
};
