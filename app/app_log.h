// The application log: one file per day under "Log/" beside the program, opened at start
// and kept open until the end, taking lines stamped with the time of day.
//
// File: AppDirectory() + "Log/" + the program file's name without its extension + today's
// date in the short date format with the separator "-" + ".Log", for example
// "Log/vorlix2026-12-12.Log". A second start on the same day appends to the same file.
// Content: lines "hh:nn:ss text", each ended by CR LF, the text written byte for byte.
#pragma once

#include <memory>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TTextFileWriter;

class TAppLog : public TObject {
 public:
  // The process's single log: creates it when there is none (creating the log directory and
  // opening the day's file, appending when it exists), else returns the existing one.
  // Raises EInOutError when the directory cannot be created or the file not be opened.
  // Any thread may call it.
  static TAppLog* Create();
  // Frees the log, which flushes and closes its file. REQUIRES: no other thread writes.
  static void Destroy();
  // The log, or nullptr when none is open.
  static TAppLog* Instance();

  ~TAppLog() override;

  // Write on the GUI thread. From any other thread the call is handed to the GUI thread
  // through the synchronised-call queue and waits there until it has run; a failure of that
  // write is shown to the user in an error box and ends the application instead of
  // reaching the caller. Several threads may post at the same time: each call carries its
  // own arguments.
  void Post(const AnsiString& text, bool writeToFile, bool showBox);
  // Forms the line (sets the time separator to ":", then the time as "hh:nn:ss", a blank
  // and text); with writeToFile writes it and flushes the file at once; with showBox shows
  // it in an information box captioned "提示". Raises EInOutError when the write fails.
  // REQUIRES: the GUI thread.
  void Write(const AnsiString& text, bool writeToFile, bool showBox);

  // The full name of the day's file that is open.
  const AnsiString& FileName() const { return fileName_; }

 private:
  TAppLog();
  // Write for a call handed over from another thread; see Post.
  void WritePending(const AnsiString& text, bool writeToFile, bool showBox);

  AnsiString fileName_;                   // the open day's file
  std::unique_ptr<TTextFileWriter> file_;  // that file, written at its end
};

// Opens the log when it is not open, then TAppLog::Post.
void AppLogWrite(const AnsiString& text, bool writeToFile, bool showBox);

// The start-up step, after AppUtilsStartup and before the filters and the main window:
// opens the log. When that fails, shows the error in a box captioned "G_AppLog", asks the
// application to end (RequestTerminate) and returns false.
bool AppLogStartup();
// The end step: closes the log.
void AppLogShutdown();
