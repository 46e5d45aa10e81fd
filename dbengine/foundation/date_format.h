// TDateFormater: a date format text ("YYYY-MM-DD HH24:NN:SS") cut once into a list of
// elements, by which date/time values are then written as text and read back from text.
// Element words are matched without regard to case, the longest word first; text in single
// or double quotation marks, and anything that spells no word, is literal. Names of months
// and days are the process's format settings (platform/rtl/settings.h).
#pragma once

#include <vector>

#include "dbengine/foundation/data_types.h"
#include "platform/rtl/types.h"

// Element ids, in the order of their words; dfLiteral is a run of literal text.
enum TDateFormatElement : Byte {
  dfYYYY, dfYY, dfYEAR, dfQ, dfMONTH, dfMON, dfMM, dfM, dfRM, dfDDD, dfDD, dfDAY, dfDY, dfDW, dfD,
  dfHH12, dfHH24, dfHH, dfH12, dfH24, dfH, dfNN, dfN, dfSS, dfS, dfAMPM, dfLiteral
};

struct TDateFormatToken {
  TDateFormatElement Id = dfLiteral;
  AnsiString Text;  // the word as written in the format (its case kept), or the literal text
};

class TDateFormater {
 public:
  // Cuts format into elements; any text is accepted.
  explicit TDateFormater(const AnsiString& format);

  // Reads a value by the elements. Fields missing from the format are 0; a value without a
  // year, month or day lies on 1899-12-30. Raises EABSException 30129 for a wrong AM/PM word
  // and the platform's EConvertError for text that is not a number where one is read or for
  // fields that make no valid date or time.
  TDateTime TextToDateTime(const AnsiString& text) const;
  // Writes value by the elements; an empty list writes empty text.
  AnsiString DateTimeToText(TDateTime value) const;
  // The longest text DateTimeToText can give, names measured from the current settings.
  Integer GetMaxTextLength() const;
  // atDate with date elements only, atTime with time elements only, atDateTime otherwise.
  TABSAdvancedDataType GetDateTimeDataType() const;

  const std::vector<TDateFormatToken>& Tokens() const { return tokens_; }

 private:
  std::vector<TDateFormatToken> tokens_;  // the elements in format order
};
