// TDateFormater: a date format text ("YYYY-MM-DD HH24:NN:SS") turned once into a list of
// elements, then used to read date/time values from text and to write them as text. The
// SQL functions TODATE and TOSTRING keep one per node.
#pragma once

#include <vector>

#include "dbengine/foundation/data_types.h"
#include "platform/rtl/types.h"

struct TDateFormatToken {
  Byte Id = 0;      // element id 0..25 (see the table in the source), 26 for literal text
  AnsiString Text;  // the element word as written, or the literal text
};

class TDateFormater {
 public:
  // Never fails: unknown letters become literal text; quoted text is literal.
  explicit TDateFormater(const AnsiString& format);

  // Reads text by the elements. Raises 30129 for a wrong AM/PM word and the platform's
  // conversion errors for digits that are not a number or do not form a date or time.
  TDateTime TextToDateTime(const AnsiString& text) const;
  AnsiString DateTimeToText(TDateTime value) const;
  // The longest text DateTimeToText writes.
  Integer GetMaxTextLength() const;
  // DATE for date elements only, TIME for time elements only, else DATETIME.
  TABSAdvancedDataType GetDateTimeDataType() const;

  const std::vector<TDateFormatToken>& Tokens() const { return tokens_; }

 private:
  std::vector<TDateFormatToken> tokens_;  // the elements in format order
};
