// The property-interceptor registry and the form interceptor's restoring of bounds.
#include "grid/editors/property_interceptors.h"

#include <array>

#include "grid/editors/editors_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class OtherInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
};

class InterceptorTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridEditorsClasses();
  }
  // Reads the values through the interceptor's registered properties, as a reader would.
  static void Read(TFormStoragePropertyInterceptor& i, std::initializer_list<std::pair<const char*, Int64>> values) {
    const TClassInfo* cls = ClassInfoOf(&i);
    for (auto [name, value] : values) cls->FindProperty(name)->SetOrd(&i, value);
    i.AfterRead();
  }
};

TEST_F(InterceptorTest, RegisteringATargetAgainKeepsOnlyTheNewerPair) {
  const TInterceptorClass* registered = FindReadPropertyInterceptor(typeid(TCustomForm));
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(*registered->Type, typeid(TFormStoragePropertyInterceptor));
  AddReadPropertyInterceptor(typeid(TCustomForm), InterceptorClassOf<OtherInterceptor>());
  EXPECT_EQ(*FindReadPropertyInterceptor(typeid(TCustomForm))->Type, typeid(OtherInterceptor));
  RemoveReadPropertyInterceptor(typeid(TCustomForm), InterceptorClassOf<OtherInterceptor>());
  EXPECT_EQ(FindReadPropertyInterceptor(typeid(TCustomForm)), nullptr);
  RegisterFormPropertyInterceptor();
  auto made = FindReadPropertyInterceptor(typeid(TCustomForm))->Create(form.get());
  EXPECT_TRUE(made->WantsInterception());
}

TEST_F(InterceptorTest, StoredBoundsAreScaledToTheScreenAndAMaximisedFormKeepsItsState) {
  TFormStoragePropertyInterceptor i(form.get());
  Read(i, {{"PixelsPerInch", 120}, {"Left", 100}, {"Top", 50}, {"Width", 500}, {"Height", 250}, {"WindowState", wsMaximized}});
  EXPECT_EQ(form->GetWindowState(), wsMaximized);
  EXPECT_EQ(FormRestoredBounds(form.get()).left, 80);
  EXPECT_EQ(FormRestoredBounds(form.get()).top, 40);
  EXPECT_EQ(FormRestoredBounds(form.get()).right, 80 + 400);
  EXPECT_EQ(FormRestoredBounds(form.get()).bottom, 40 + 200);
}

TEST_F(InterceptorTest, ACentredFormStaysCentredUnlessAPositionWasRead) {
  form->SetPosition(poScreenCenter);
  TFormStoragePropertyInterceptor sized(form.get());
  Read(sized, {{"Width", 300}, {"Height", 200}});
  EXPECT_EQ(form->GetPosition(), poScreenCenter);
  TFormStoragePropertyInterceptor placed(form.get());
  Read(placed, {{"Left", 10}});
  EXPECT_EQ(form->GetPosition(), poDesigned);
  EXPECT_EQ(form->GetWidth(), 300);
}

// A writer saving a form through its interceptor reads the form's own bounds, even after
// a value was written to the interceptor; without a form it reads the values written.
TEST_F(InterceptorTest, ReadingTheBoundsGivesTheFormsRestoredBounds) {
  form->SetBounds(10, 20, 300, 200);
  TFormStoragePropertyInterceptor i(form.get());
  const TClassInfo* cls = ClassInfoOf(&i);
  TFormStoragePropertyInterceptor loose(nullptr);
  const std::pair<const char*, Int64> cases[] = {{"Left", 10}, {"Top", 20}, {"Width", 300}, {"Height", 200}};
  for (auto [name, expected] : cases) {
    cls->FindProperty(name)->SetOrd(&i, 777);
    EXPECT_EQ(cls->FindProperty(name)->GetOrd(&i), expected) << name;
    cls->FindProperty(name)->SetOrd(&loose, 777);
    EXPECT_EQ(cls->FindProperty(name)->GetOrd(&loose), 777) << name;
  }
}

}  // namespace

namespace {

// A shown maximised form: its window keeps filling the work area while the values read
// become the bounds it returns to, and reading gives those restored bounds, not the
// maximised ones.
TEST_F(InterceptorTest, AShownMaximisedFormRestoresToTheValuesRead) {
  ShowForm();
  form->SetBounds(10, 20, 300, 200);
  form->SetWindowState(wsMaximized);
  const Integer maxWidth = form->GetWidth(), maxHeight = form->GetHeight();
  ASSERT_GT(maxWidth, 300);
  TFormStoragePropertyInterceptor i(form.get());
  const TClassInfo* cls = ClassInfoOf(&i);
  const std::pair<const char*, Int64> restored[] = {{"Left", 10}, {"Top", 20}, {"Width", 300}, {"Height", 200}};
  for (auto [name, expected] : restored) EXPECT_EQ(cls->FindProperty(name)->GetOrd(&i), expected) << name;
  Read(i, {{"PixelsPerInch", 96}, {"Left", 40}, {"Top", 30}, {"Width", 200}, {"Height", 100}});
  EXPECT_EQ(form->GetWindowState(), wsMaximized);
  EXPECT_EQ(form->GetWidth(), maxWidth);
  EXPECT_EQ(form->GetHeight(), maxHeight);
  const TRect r = FormRestoredBounds(form.get());
  EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array<LONG, 4>{40, 30, 240, 130}));
  form->SetWindowState(wsNormal);
  EXPECT_EQ((std::array{form->GetLeft(), form->GetTop(), form->GetWidth(), form->GetHeight()}),
            (std::array<Integer, 4>{40, 30, 200, 100}));
}

}  // namespace

namespace {

// Layouts are read before a form has a window: a maximised state read then still makes the
// values read the bounds the form returns to, once it is shown and restored.
TEST_F(InterceptorTest, AFormMaximisedBeforeItHasAWindowRestoresToTheValuesRead) {
  form->SetBounds(10, 10, 100, 100);
  ASSERT_FALSE(form->HandleAllocated());
  TFormStoragePropertyInterceptor i(form.get());
  Read(i, {{"PixelsPerInch", 96}, {"Left", 40}, {"Top", 30}, {"Width", 200}, {"Height", 100}, {"WindowState", wsMaximized}});
  ShowForm();
  EXPECT_EQ(form->GetWindowState(), wsMaximized);
  const TRect r = FormRestoredBounds(form.get());
  EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}), (std::array<LONG, 4>{40, 30, 240, 130}));
  form->SetWindowState(wsNormal);
  EXPECT_EQ((std::array{form->GetLeft(), form->GetTop(), form->GetWidth(), form->GetHeight()}),
            (std::array<Integer, 4>{40, 30, 200, 100}));
}

}  // namespace
