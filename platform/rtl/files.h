// Paths, directories, directory searches and temporary file names.
//
// Paths are AnsiString (GBK) and are converted to UTF-8 only at the system call. The path
// delimiter is "/"; a "\" is an ordinary character of a name. Routines that report failure
// by their result (false, -1, an error code) leave the reason as the thread's last error
// (oserror.h), as an ERROR_* code.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// ---- Replacing a file's content -------------------------------------------------------------
//
// A file that a user names and a program saves over is replaced as the user expects. Its
// symbolic links are followed to the real file, and the real file keeps its owner, group,
// permission bits, its other names (hard links) and its kind: a device or a pipe is written
// to, never replaced by a regular file. Where that is safe, the new content goes to a new
// file beside the real one that is renamed over it, so the name holds the whole old or the
// whole new content whatever happens: the real file is a regular file with one name (or
// does not exist yet) in a folder this process may write, and the new file can take its
// owner and group. Otherwise the real file is overwritten in place, once the new content is
// complete in a file of its own. A file this process may not write is refused either way.

// path (UTF-8) with its symbolic links followed; the last one may point at a missing file.
// False, with path as far as it got, for a loop of links.
bool FollowSymbolicLinks(std::string& path);

// A name for a new file in target's (UTF-8) folder: target + tag, or tag alone when the
// target's name is too long for the folder's limit on names to take tag as well.
// REQUIRES: tag is a name of its own (no "/"), short enough for any folder.
std::string TempNameBeside(const std::string& target, const std::string& tag);

class TFileReplacement {
 public:
  // Follows path's (UTF-8) symbolic links and chooses the way; nothing is created yet.
  explicit TFileReplacement(std::string path);
  // Removes the new file unless it was put in place.
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // The file replaced (UTF-8, symbolic links followed).
  const std::string& Target() const { return target_; }
  // True when the target is overwritten in place rather than renamed over.
  bool InPlace() const { return inPlace_; }
  // Creates the file the new content is written to and returns a descriptor open for
  // writing it; the caller writes, syncs and closes it before PutInPlace. When renaming, it
  // is a new file beside the target named by nameBeside(target) (by default
  // TempNameBeside(target, ".~<process>-<n>.tmp"), so that a target of any legal name can be
  // replaced; a name that exists is asked again), with the target's owner, group and
  // permission bits; else a temporary file of the system's. -1 on failure, the last error
  // telling why: a loop of links, a directory, a file the process may not write, a folder it
  // may not write for a file that does not exist yet.
  int Create(const std::function<std::string(const std::string& target)>& nameBeside = {});
  // The file Create made ("" before).
  const std::string& NewFile() const { return newFile_; }
  // Puts the content of NewFile in place: renames it over the target and syncs the folder,
  // or copies it over the target (cut to the new length and synced when the target is a
  // regular file) and removes it. False on failure, the last error telling why; a failed
  // rename leaves the target as it was.
  bool PutInPlace();

 private:
  std::string target_;   // the real file
  std::string newFile_;  // the new content, once created
  int error_ = 0;        // errno that makes Create fail (a loop of links, a directory)
  bool exists_ = false;  // the target exists
  bool inPlace_ = false;  // overwrite rather than rename
  bool placed_ = false;   // PutInPlace succeeded
  unsigned uid_ = 0, gid_ = 0, mode_ = 0;  // the existing target's owner, group and mode
};

// Replaces the content of fileName with data as TFileReplacement does. False on failure,
// the last error telling why; the file is then as it was, unless an overwrite in place
// failed part way.
bool ReplaceFileContent(const AnsiString& fileName, std::string_view data);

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
