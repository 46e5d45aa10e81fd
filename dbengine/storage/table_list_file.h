// TABSTableListFile: the tables of a database file. A transacted internal file of page
// type 6 holding uncompressed 272-byte records:
//   0   256  table name: length byte, then up to 255 characters
//   256   4  int32 table id
//   260   4  int32 start page of the metadata file (page type 8)
//   264   4  int32 start page of the most-updated file (page type 9)
//   268   4  int32 start page of the table-locks file (page type 7)
// Names compare without regard to the case of the letters a to z. Add, delete and rename
// change the records in memory; Save writes them. Load reads the file every time and makes
// the records again only when its bytes changed.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/internal_transacted_file.h"

class TStrings;

class TABSTableListFile : public TObject {
 public:
  explicit TABSTableListFile(TABSPageManager* pageManager) : pageManager_(pageManager) {}

  // A new empty list; returns its start page.
  Integer Create();
  // 30393 when open.
  void Open(Integer startPage);
  void Close();
  void Load();
  void Save();

  struct Entry {
    Integer TableId;
    Integer TableLocksPage;
    Integer MostUpdatedPage;
    Integer MetadataPage;
  };
  // 30395 for a name present already.
  void AddTable(Integer tableId, const AnsiString& name, Integer tableLocksPage, Integer mostUpdatedPage,
                Integer metadataPage);
  Entry GetTable(const AnsiString& name) const;  // 30396 when missing
  void DeleteTable(const AnsiString& name);      // 30405 when missing
  // 30397 when missing; 30451 when another table has the new name (its own name in other
  // letters is allowed): two tables of one name would leave the later one unreachable.
  void RenameTable(const AnsiString& oldName, const AnsiString& newName);
  bool TableExists(const AnsiString& name) const;
  // Loads the list, then its names in record order.
  void GetTableNames(TStrings& names);

 private:
  struct Record {
    AnsiString Name;
    Entry Data;
  };
  Integer Find(const AnsiString& name) const;

  TABSPageManager* pageManager_;                             // not owned
  std::unique_ptr<TABSInternalDBTransactedAccessFile> file_;  // while open
  std::vector<Record> records_;                              // in file order
  std::vector<Byte> loaded_;   // the file's bytes the records were read from
  std::vector<Byte> reading_;  // the bytes of the read going on (its storage kept)
  bool current_ = false;       // records_ are the records of loaded_
};
