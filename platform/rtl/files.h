// Paths, directories, directory searches and temporary file names.
//
// Paths are AnsiString (GBK) and are converted to UTF-8 only at the system call. The path
// delimiter is "/"; a "\" is an ordinary character of a name. Routines that report failure
// by their result (false, -1, an error code) leave the reason as the thread's last error
// (oserror.h), as an ERROR_* code.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

inline constexpr char PathDelim = '/';
inline constexpr char DriveDelim = '\0';  // no drive letters on this system
inline constexpr char PathSep = ':';      // between the directories of a search path

// ---- The program ---------------------------------------------------------------------------

// The running executable's full path.
AnsiString ProgramPath();
// The running executable's directory, ending in "/".
AnsiString ProgramDirectory();

// ---- Path texts (no file-system access) ----------------------------------------------------

// The directory part including its trailing "/" ("/a/b.txt" -> "/a/"; "b.txt" -> "").
AnsiString ExtractFilePath(const AnsiString& fileName);
// The directory part without its trailing "/", except the root stays "/".
AnsiString ExtractFileDir(const AnsiString& fileName);
// The name after the last "/".
AnsiString ExtractFileName(const AnsiString& fileName);
// The extension of the name part including its point (".txt"); "" when none. A name that
// starts with its only point (".profile") has the extension ".profile": the extension starts at
// the last point of the name.
AnsiString ExtractFileExt(const AnsiString& fileName);
// fileName with the extension of its name part replaced by extension (which carries its
// point, or is empty to remove it); appended when the name has none.
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);
// s with a trailing "/" added unless it already ends in one; an empty text gives "/".
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
// s without one trailing "/" (the root "/" stays).
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);
// The absolute, normalised form of fileName: relative to the current directory, "." and
// ".." segments resolved textually, repeated "/" collapsed. Symbolic links are not followed.
AnsiString ExpandFileName(const AnsiString& fileName);

// ---- Files and directories -----------------------------------------------------------------

// True when fileName names an existing file that is not a directory (links followed).
bool FileExists(const AnsiString& fileName);
// True when dir names an existing directory (links followed).
bool DirectoryExists(const AnsiString& dir);
// Creates dir and every missing parent. True when dir exists afterwards. An empty name
// raises EInOutError "Unable to create directory".
bool ForceDirectories(const AnsiString& dir);
// Creates one directory; false when it exists (ERROR_ALREADY_EXISTS) or its parent is
// missing (ERROR_PATH_NOT_FOUND).
bool CreateDir(const AnsiString& dir);
// Removes an empty directory.
bool RemoveDir(const AnsiString& dir);
// Deletes a file (not a directory).
bool DeleteFile(const AnsiString& fileName);
// Renames or moves a file or directory; fails (ERROR_ALREADY_EXISTS) when newName exists.
// The test and the move are one step: of two callers renaming onto one new name, one fails.
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Writes the directory's entries (names created, renamed or removed in it) to the disk.
bool SyncDirectory(const AnsiString& dir);

// File attributes, as a set of bits.
inline constexpr Integer faReadOnly = 0x01;   // no write permission for the owner
inline constexpr Integer faHidden = 0x02;     // the name starts with "."
inline constexpr Integer faSysFile = 0x04;    // never set here
inline constexpr Integer faVolumeID = 0x08;   // never set here
inline constexpr Integer faDirectory = 0x10;
inline constexpr Integer faArchive = 0x20;    // every file that is not a directory
inline constexpr Integer faSymLink = 0x40;    // the entry is a symbolic link
inline constexpr Integer faAnyFile = 0x3F;

// The attributes of an existing entry, -1 when it is missing.
Integer FileGetAttr(const AnsiString& fileName);
// Applies the faReadOnly bit of attr (clearing or setting the owner's, group's and others'
// write permission); the other bits have no stored form and are ignored. 0 on success,
// else the ERROR_* code.
Integer FileSetAttr(const AnsiString& fileName, Integer attr);

// The last-modification time of a file as a packed date-time (bits 31-25 year - 1980,
// 24-21 month, 20-16 day, 15-11 hour, 10-5 minute, 4-0 seconds / 2), -1 when missing.
Integer FileAge(const AnsiString& fileName);
// The last-modification time as a local TDateTime; false when missing.
bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime);
// The packed date-time of a moment in seconds since 1970 (UTC), in local time; -1 outside
// the years 1980..2107.
Integer UnixTimeToFileDate(Int64 seconds);
TDateTime FileDateToDateTime(Integer fileDate);
Integer DateTimeToFileDate(TDateTime value);

// ---- Directory searches --------------------------------------------------------------------

struct TSearchState;  // an open directory search

struct TSearchRec {
  Integer Time = 0;      // last modification, packed as FileAge
  Int64 Size = 0;        // bytes; 0 for directories
  Integer Attr = 0;      // fa* bits
  AnsiString Name;       // the entry's name, without its directory
  Integer ExcludeAttr = 0;  // the fa* bits that exclude an entry (faHidden, faSysFile, faVolumeID, faDirectory not asked for)
  std::shared_ptr<TSearchState> FindHandle;  // the open search, null once closed
  TDateTime TimeStamp = 0;  // last modification as a local TDateTime
};

// Starts a search of the directory of path for the entries whose names match path's
// name part (a mask, see MatchesFileMask). Entries with faHidden, faSysFile or faDirectory
// are reported only when attr asks for them; all others always. "." and ".." are
// directory entries like any other. Returns 0
// and fills rec with the first entry, else an error code (ERROR_FILE_NOT_FOUND when
// nothing matches, ERROR_PATH_NOT_FOUND when the directory is missing; rec holds no search
// then). REQUIRES: a successful FindFirst is closed by FindClose.
Integer FindFirst(const AnsiString& path, Integer attr, TSearchRec& rec);
// The next matching entry: 0, or ERROR_NO_MORE_FILES at the end.
Integer FindNext(TSearchRec& rec);
// Ends the search; harmless on a closed record. (A record that is dropped unclosed frees
// its search too.)
void FindClose(TSearchRec& rec);

// True when name matches mask by the directory-search rules: "*" any run of
// characters, "?" any one character (a double-byte character counts as one) or none at
// the end of the name, Latin letters compared without regard to case; "*.*" and "*" match
// every name, and a mask ending in "." also matches names without an extension
// ("*." matches "README").
bool MatchesFileMask(const AnsiString& name, const AnsiString& mask);

// ---- Temporary files -----------------------------------------------------------------------

// The directory for temporary files ($TMPDIR when it names a directory, else "/tmp"),
// ending in "/".
AnsiString GetTempPath();
// Creates a new empty file in dir (with or without trailing "/"; "" for the current
// directory) named prefix (its first three characters) plus a hexadecimal number plus
// ".tmp", unique in that directory, and returns its full name; "" on failure (the last
// error tells why). With unique not 0 that number is used and nothing is created: the name
// is unique only if the caller makes it so.
AnsiString GetTempFileName(const AnsiString& dir, const AnsiString& prefix, Cardinal unique = 0);
