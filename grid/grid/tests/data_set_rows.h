// Every record of a data set as "v|v|..." (fields as text), read without moving the grid
// that shows it: the clipboard tests compare what a paste left against these.
#pragma once

#include <string>
#include <vector>

#include "platform/data/data_set.h"
#include "platform/data/field.h"

inline std::vector<std::string> DataSetRows(TDataSet& data) {
  std::vector<std::string> rows;
  data.DisableControls();
  const TBookmarkStr here = data.GetBookmarkStr();
  for (data.First(); !data.Eof(); data.Next()) {
    std::string row;
    for (Integer i = 0; i < data.Fields()->Count(); ++i) row += (i ? "|" : "") + data.Fields()->Fields(i)->GetAsString();
    rows.push_back(row);
  }
  data.SetBookmarkStr(here);
  data.EnableControls();
  return rows;
}
