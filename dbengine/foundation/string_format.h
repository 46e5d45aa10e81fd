// Text forms of binary data for coded strings, registered by id: 1 the bytes as they are,
// 16 and 1016 hexadecimal (upper- and lower-case digits), 4196 base 64, 21845 and 22616
// the uu and xx codings. Decoders check every character and every length; text that is not
// valid raises EStringFormat "Input is not an valid %s Format.". No ToStr raises: each of
// the six formats writes any bytes, so "Input can not be convert to %s Format." never comes.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

class EStringFormat : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr Integer fmtCOPY = 1;
inline constexpr Integer fmtHEX = 16;
inline constexpr Integer fmtHEXL = 1016;
inline constexpr Integer fmtMIME64 = 4196;
inline constexpr Integer fmtUU = 21845;
inline constexpr Integer fmtXX = 22616;

class TStringFormat {
 public:
  virtual ~TStringFormat() = default;
  // Bytes to text in this format.
  virtual AnsiString ToStr(const AnsiString& bytes) const { return bytes; }
  // Text in this format to bytes; raises EStringFormat when text is not valid.
  virtual AnsiString StrTo(const AnsiString& text) const { return text; }
  virtual const char* Name() const { return "copy Input to Output"; }
  virtual Integer Format() const { return fmtCOPY; }

 protected:
  [[noreturn]] void RaiseInvalid() const;
};

// Two digits per byte, high nibble first; upper-case digits (either case is read).
class TStringFormat_HEX : public TStringFormat {
 public:
  AnsiString ToStr(const AnsiString& bytes) const override;
  AnsiString StrTo(const AnsiString& text) const override;
  const char* Name() const override { return "Hexadecimal"; }
  Integer Format() const override { return fmtHEX; }

 protected:
  virtual const char* Digits() const { return "0123456789ABCDEF"; }
};

class TStringFormat_HEXL : public TStringFormat_HEX {
 public:
  const char* Name() const override { return "Hexadecimal lowercase"; }
  Integer Format() const override { return fmtHEXL; }

 protected:
  const char* Digits() const override { return "0123456789abcdef"; }
};

// Base 64 with "=" padding to whole groups of four characters, no line breaks.
class TStringFormat_MIME64 : public TStringFormat {
 public:
  AnsiString ToStr(const AnsiString& bytes) const override;
  AnsiString StrTo(const AnsiString& text) const override;
  const char* Name() const override { return "MIME Base 64"; }
  Integer Format() const override { return fmtMIME64; }
};

// Lines of up to 45 bytes, each a length character followed by four characters per three
// bytes (the last group zero-filled), joined without line breaks. An empty input is empty.
class TStringFormat_UU : public TStringFormat {
 public:
  AnsiString ToStr(const AnsiString& bytes) const override;
  AnsiString StrTo(const AnsiString& text) const override;
  const char* Name() const override { return "UU Coding"; }
  Integer Format() const override { return fmtUU; }

 protected:
  // The 64 characters for the values 0..63.
  virtual const char* Table() const;
};

class TStringFormat_XX : public TStringFormat_UU {
 public:
  const char* Name() const override { return "XX Coding"; }
  Integer Format() const override { return fmtXX; }

 protected:
  const char* Table() const override;
};

// The registered format of id; raises EStringFormat 'String Format "%d" not exists.'.
const TStringFormat& StringFormatById(Integer id);
