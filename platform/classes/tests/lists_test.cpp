#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/classes/bits.h"
#include "platform/classes/list.h"
#include "platform/classes/object_list.h"
#include "platform/classes/thread_list.h"
#include "platform/rtl/exceptions.h"

namespace {

int Live = 0;  // TCounted objects alive

struct TCounted : TObject {
  TCounted() { ++Live; }
  ~TCounted() override { --Live; }
};

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(List, EditingAndErrors) {
  TList list;
  for (intptr_t v = 1; v <= 5; ++v) list.Add(P(v));
  list.Move(0, 4);
  list.Exchange(0, 1);
  list.Insert(0, nullptr);
  EXPECT_EQ(list.Remove(P(4)), 3);
  list.Pack();
  std::vector<void*> items(list.List(), list.List() + list.Count());
  EXPECT_EQ(items, (std::vector<void*>{P(3), P(2), P(5), P(1)}));
  list.Sort([](void* a, void* b) { return static_cast<Integer>(reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b)); });
  EXPECT_EQ(list.First(), P(1));
  EXPECT_EQ(list.Last(), P(5));
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { list.Items(4); }, "List index out of bounds (4)"},
      {[&] { list.Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { list.SetCount(-2); }, "List count out of bounds (-2)"},
      {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {[&] { list.Move(0, 9); }, "List index out of bounds (9)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
  EXPECT_EQ(list.Count(), 4);
}

TEST(ObjectList, OwningListFreesWhatItDeletesButNotWhatItExtracts) {
  Live = 0;
  TCounted* kept = nullptr;
  {
    TObjectList list;
    for (int i = 0; i < 4; ++i) list.Add(std::make_unique<TCounted>());
    kept = static_cast<TCounted*>(list.Extract(list.Items(0)));
    list.Delete(0);
    list.SetItems(0, new TCounted);
    EXPECT_EQ(Live, 3);
  }
  EXPECT_EQ(Live, 1);
  delete kept;
  TCounted outside;
  {
    TObjectList borrowed(false);
    borrowed.Add(&outside);
  }
  EXPECT_EQ(Live, 1);
}

TEST(ThreadList, ConcurrentAddsWithDuplicatePolicy) {
  TThreadList list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&list] {
      for (intptr_t v = 1; v <= 500; ++v) list.Add(P(v));
    });
  for (auto& t : threads) t.join();
  TList* locked = list.LockList();
  EXPECT_EQ(locked->Count(), 500);  // dupIgnore by default
  list.UnlockList();
  list.Duplicates = dupError;
  EXPECT_THROW(list.Add(P(1)), EListError);
  list.Remove(P(1));
  EXPECT_EQ(list.LockList()->IndexOf(P(1)), -1);
  list.UnlockList();
}

TEST(Bits, GrowShrinkAndOpenBit) {
  TBits bits;
  bits.SetBits(70, true);
  EXPECT_EQ(bits.Size(), 71);
  EXPECT_EQ(bits.OpenBit(), 0);
  for (Integer i = 0; i < 70; ++i) bits.SetBits(i, true);
  EXPECT_EQ(bits.OpenBit(), 71);
  bits.SetSize(65);
  bits.SetSize(71);
  EXPECT_FALSE(bits.Bits(70));  // dropped bits do not come back
  EXPECT_EQ(bits.OpenBit(), 65);
  EXPECT_THROW(bits.Bits(71), EBitsError);
  EXPECT_THROW(bits.SetBits(-1, true), EBitsError);
  EXPECT_THROW(bits.SetSize(-1), EBitsError);
}
