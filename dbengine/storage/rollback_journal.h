// TABSRollbackJournal: makes a commit of a database file atomic. Before a commit changes a
// range of the file for the first time, the range's old bytes go to a journal file beside
// the database and reach the disk (with the journal's folder entry, when the journal is
// new); the commit then writes the database, flushes it and empties the journal, which
// stays for the next commit until the database is closed. A journal found later with
// entries belongs to a writer that died mid-commit: replaying it puts the old bytes and
// the old size back, so the file holds exactly the commits that finished. An empty journal
// is never replayed. Every removal of a journal is followed by a sync of its folder, so
// that a crash cannot bring back a journal that was already dealt with.
//
// Journal layout (little-endian):
//   0  8  "VXUNDO01"   8  8  int64 database size before the commit
//   16 4  zero         20 4  CRC32 of bytes 0..19
// then entries, each: int64 offset, int32 count, uint32 CRC32 of the 12 bytes before it and
// of the old bytes, then count old bytes. A torn last entry was never followed by a write
// of its range, so replay stops at the first entry that does not check.
#pragma once

#include <set>
#include <vector>

#include "platform/rtl/filehandle.h"
#include "platform/rtl/types.h"

class TABSDatabaseFile;

class TABSRollbackJournal {
 public:
  TABSRollbackJournal() = default;
  ~TABSRollbackJournal();
  TABSRollbackJournal(const TABSRollbackJournal&) = delete;
  TABSRollbackJournal& operator=(const TABSRollbackJournal&) = delete;

  // The journal's name for a database file, in its folder: the file's name plus ".undo"
  // where the folder's limit on names takes that, else a shorter name made from the file's
  // name alone, so that every process finds the same journal whatever path it opened by.
  static AnsiString JournalName(const AnsiString& databaseName);

  // Makes sure the journal of file (open for writing) exists, with its folder entry on the
  // disk, before anything changes the file outside a commit (a page taken from the free
  // space, an object id): raises 20298 when it cannot be made, so that a statement whose
  // commit could not be journalled fails before it changes a byte of the file. An empty
  // journal is never replayed; Retire removes it with the file's last use.
  void Prepare(TABSDatabaseFile& file);

  // Starts the journal of a commit on file (which must have no journal left behind).
  void Begin(TABSDatabaseFile& file);
  bool IsActive() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Records the old bytes of a range about to change, once per offset; bytes past the size
  // at Begin need nothing. Not yet on the disk: Protect or Sync puts them there. Ranges saved
  // back to back are read and recorded as one entry when they reach the journal.
  // REQUIRES: the range is not changed before Protect or Sync (every write of the database
  // file during a commit goes through Protect).
  void Save(TABSDatabaseFile& file, Int64 offset, Integer count);
  // Save, with the old bytes given: the caller has just read them from the file.
  void SaveCopy(Int64 offset, const Byte* bytes, Integer count);
  // The range at offset needs no old bytes: a page the commit's own session took from the
  // free space, which nothing committed refers to. Later saves of the offset do nothing.
  void Skip(Int64 offset);
  // Save, then make every recorded range durable before the caller overwrites it.
  void Protect(TABSDatabaseFile& file, Int64 offset, Integer count);
  // The same for the bytes a truncation to size would cut off.
  void ProtectTruncation(TABSDatabaseFile& file, Int64 size);
  void Sync();
  // The commit is on the disk: flushes file and empties the journal (removes it when it
  // cannot be emptied).
  void End(TABSDatabaseFile& file);
  // The database is being closed: removes the journal this object kept empty. REQUIRES: the
  // caller holds the lock that keeps every other writer out (another's commit may be
  // starting the same journal).
  void Retire();
  // Whether a journal was used and may be kept beside the file.
  bool KeepsJournal() const { return !name_.empty(); }
  // The commit failed in this process: replays the journal now (the ranges only saved were
  // never overwritten). Raises when the replay fails; the journal stays for the next try.
  void Abandon(TABSDatabaseFile& file);

  // Replays and deletes a journal left beside file; false when there is none or it is
  // empty (removeEmpty: an empty one is removed, which its writer notices at its next
  // commit). A file open for reading only is written through a handle of its own; 20298
  // when it cannot be written. The caller holds the lock that keeps every other writer out.
  static bool Recover(TABSDatabaseFile& file, bool removeEmpty = false);

 private:
  // Puts the journal's old bytes and size back into file (open for writing) and deletes it.
  static bool Replay(TABSDatabaseFile& file, const AnsiString& name);
  // The journal file's size, -1 when it cannot be opened.
  static Int64 JournalSize(const AnsiString& name);
  void Close();
  // Records a saved run of adjacent ranges, if any, as one entry.
  void FlushRun();
  void Append(TABSDatabaseFile& file, Int64 offset, Integer count);
  // An entry for the bytes at offset: read from file, or copied from bytes when given.
  void AppendEntry(TABSDatabaseFile* file, const Byte* bytes, Int64 offset, Integer count);
  // Writes the entries kept in memory to the journal file.
  void WriteOut();

  THandle handle_ = INVALID_HANDLE_VALUE;  // the journal while a commit runs
  AnsiString name_;                        // its file name
  AnsiString preparedFor_;                 // the database file name_ was made for
  Int64 originalSize_ = 0;                 // database size at Begin
  Int64 end_ = 0;                          // bytes written to the journal
  bool unsynced_ = false;                  // entries not yet flushed
  bool entryOnDisk_ = false;               // this object synced the journal's folder entry
  bool ready_ = false;                     // Prepare made sure of the journal since this object last removed it
  TABSDatabaseFile* file_ = nullptr;       // the database of the running commit
  Int64 runStart_ = -1;                    // saved ranges not yet read: start, -1 for none
  Int64 runCount_ = 0;                     // and length
  std::vector<Byte> pending_;              // entries not yet written to the journal file
  std::set<Int64> saved_;                  // offsets already recorded
};
