// The bookmark list's search, selection and deletion, and the distinct-value list's
// rebuilding, which leaves the user's record (and an edit in progress) alone.
#include "grid/editors/data_lists.h"

#include <gtest/gtest.h>

#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/rtl/exceptions.h"

namespace {

class ListOf : public TBMListEh {
 public:
  explicit ListOf(TDataSet* d) : data_(d) {}
  Integer listChanges = 0;
  Integer invalidations = 0;

 protected:
  TDataSet* GetDataSet() override { return data_; }
  void ListChanged() override { ++listChanges; }
  void Invalidate() override { ++invalidations; }

 private:
  TDataSet* data_;
};

class DataListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.FieldDefs()->Add("ID", ftInteger);
    data.FieldDefs()->Add("S", ftString, 10);
    data.Open();
    const char* texts[] = {"abc", "ABC", "x", "b", "x"};
    for (Integer i = 0; i < 5; ++i) data.AppendRecord({Variant(i + 1), Variant(texts[i])});
    source.SetDataSet(&data);
  }
  TMemoryDataSet data{nullptr};
  TDataSource source{nullptr};
};

TEST_F(DataListsTest, FindBookmarkAnswersThePlaceOfInsertion) {
  ListOf list(&data);
  list.LinkIsActive = true;
  Integer index = -1;
  EXPECT_FALSE(list.FindBookmark(data.GetBookmarkStr(), index));
  EXPECT_EQ(index, 0);
  data.First();
  data.Next();
  list.SelectCurrentRow(true);
  list.SelectCurrentRow(true);  // twice: one bookmark
  data.Next();
  list.SelectCurrentRow(true);
  EXPECT_EQ(list.Count(), 2);
  data.Last();
  EXPECT_FALSE(list.FindBookmark(data.GetBookmarkStr(), index));
  EXPECT_EQ(index, 2);
  data.First();
  EXPECT_FALSE(list.FindBookmark(data.GetBookmarkStr(), index));
  EXPECT_EQ(index, 0);
  list.SelectCurrentRow(false);  // not selected: nothing changes
  EXPECT_EQ(list.Count(), 2);
  data.Next();
  EXPECT_TRUE(list.IsCurrentRowSelected());
  list.SelectCurrentRow(false);
  EXPECT_EQ(list.Count(), 1);
}

TEST_F(DataListsTest, DeleteRecordsRemovesTheListedRecordsAndAClosedLinkRefuses) {
  ListOf list(&data);
  list.DeleteRecords();
  EXPECT_EQ(list.listChanges, 1);
  EXPECT_THROW(list.IsCurrentRowSelected(), Exception);
  list.LinkIsActive = true;
  data.First();
  list.SelectCurrentRow(true);
  data.Last();
  list.SelectCurrentRow(true);
  list.DeleteRecords();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(data.GetRecordCount(), 3);
}

// Selecting a row only changes the list: repainting that row is the descendant's business,
// so a selection does not repaint the whole of what the list belongs to.
TEST_F(DataListsTest, SelectingARowChangesTheListWithoutInvalidating) {
  ListOf list(&data);
  list.LinkIsActive = true;
  data.First();
  list.SelectCurrentRow(true);
  list.SelectCurrentRow(false);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.invalidations, 0);
  list.SelectCurrentRow(true);
  list.ClearBookmarks();  // clearing does invalidate
  EXPECT_EQ(list.invalidations, 1);
}

// A refused deletion stops the walk: the records deleted so far are off the list, the rest
// stay listed, the controls are enabled again and the list is not reported as changed as a
// whole (its own change notices already told of each removal).
TEST_F(DataListsTest, ARefusedDeletionStopsTheWalkAndLeavesTheRestListed) {
  ListOf list(&data);
  list.LinkIsActive = true;
  for (Integer id : {1, 3, 5}) {
    data.SetRecNo(id);
    list.SelectCurrentRow(true);
  }
  Integer deletions = 0;
  data.BeforeDelete = [&](TDataSet*) {
    if (++deletions == 2) throw Exception("refused");
  };
  EXPECT_THROW(list.DeleteRecords(), Exception);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(data.GetRecordCount(), 4);
  EXPECT_FALSE(data.ControlsDisabled());
  EXPECT_EQ(list.listChanges, 0);
}

TEST_F(DataListsTest, SortBookmarksOrdersByTheCallersComparison) {
  ListOf list(&data);
  for (const char* s : {"d", "a", "c", "b", "e"}) list.AppendBookmark(s);
  list.SortBookmarks(nullptr, [](TStrings* l, void*, Integer i, Integer j) {
    return l->Strings(i).compare(l->Strings(j));
  });
  std::string order;
  for (Integer i = 0; i < list.Count(); ++i) order += list.Bookmarks(i);
  EXPECT_EQ(order, "abcde");
}

TEST_F(DataListsTest, DistinctValuesIgnoreCaseAndKeepTheUsersRecord) {
  TDatasetFieldValueListEh values;
  values.SetFieldName("S");
  EXPECT_EQ(values.GetValues()->Count(), 0);  // no source yet: stays outdated
  EXPECT_TRUE(values.ValuesOutdated());
  values.SetDataSource(&source);
  data.First();
  data.Next();
  data.Next();
  EXPECT_EQ(values.GetValues()->Count(), 3);  // abc, b, x
  EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 3);
  // An edit in progress is neither posted nor disturbed by a rebuild.
  data.Edit();
  data.FieldByName("S")->SetAsString("zz");
  values.SetFieldName("ID");
  values.GetValues();
  EXPECT_EQ(data.State(), dsEdit);
  EXPECT_EQ(data.FieldByName("S")->GetAsString(), "zz");
  data.Cancel();
  EXPECT_EQ(values.GetValues()->Count(), 5);
  EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 3);
}

}  // namespace
